#include "ui/value_box.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace VornicEditor
{
namespace
{

// Text as typed: an optional minus sign, digits, and a fraction after a decimal point: '.',
// ',' or the locale's own, whatever the locale, so that "1,5" reads as 1 and a half wherever
// it is typed. No text is grouped into thousands: the box never shows them grouped.
struct Typed {
    bool valid = false;      // the text has that shape
    bool fraction = false;   // it has a decimal point
    bool number = false;     // it holds at least one digit ("", "-" and "." do not)
    bool fits = false;       // its whole part fits a qlonglong
    qlonglong wholePart = 0; // the number truncated toward zero
    bool negative = false;
};

Typed readTyped(const QString& input, const QLocale& locale)
{
    QString text = input.trimmed();
    text.replace(locale.decimalPoint(), QLatin1String("."));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression shape(QStringLiteral("^(-?)([0-9]*)(\\.[0-9]*)?$"));
    const QRegularExpressionMatch match = shape.match(text);
    Typed typed;
    if (!match.hasMatch())
        return typed;
    typed.valid = true;
    typed.negative = !match.captured(1).isEmpty();
    typed.fraction = match.capturedLength(3) > 0;
    const QString whole = match.captured(2);
    typed.number = !whole.isEmpty() || match.capturedLength(3) > 1;
    if (whole.isEmpty()) {
        typed.fits = typed.number; // ".5" is 0 and a bit
        return typed;
    }
    typed.wholePart = whole.toLongLong(&typed.fits);
    if (typed.negative)
        typed.wholePart = -typed.wholePart;
    return typed;
}

} // namespace

ValueBox::ValueBox(QWidget* parent) : QSpinBox(parent) {}

QValidator::State ValueBox::validate(QString& input, int&) const
{
    // No keystroke is refused: refusing one joins the digits on either side of it ("1e2"
    // would become 12). A fraction, a number out of bounds, one still being typed or text that
    // is no number at all waits for fixup.
    const Typed typed = readTyped(input, locale());
    const bool whole = typed.valid && typed.number && typed.fits && !typed.fraction;
    return whole && typed.wholePart >= minimum() && typed.wholePart <= maximum()
               ? QValidator::Acceptable
               : QValidator::Intermediate;
}

int ValueBox::settledValue() const
{
    QString text = cleanText();
    int position = 0;
    if (validate(text, position) != QValidator::Acceptable)
        fixup(text);
    return std::clamp(text.trimmed().toInt(), minimum(), maximum());
}

void ValueBox::fixup(QString& input) const
{
    const Typed typed = readTyped(input, locale());
    if (!typed.valid || !typed.number)
        input = QString::number(value()); // nothing typed: keep the value
    else if (typed.fits)
        input = QString::number(std::clamp<qlonglong>(typed.wholePart, minimum(), maximum()));
    else
        // A string of digits too long for any integer lies beyond a bound.
        input = QString::number(typed.negative ? minimum() : maximum());
}

} // namespace VornicEditor
