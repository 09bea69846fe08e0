#include "value_box.h"

#include <QRegularExpression>

#include <algorithm>

namespace VornicEditor
{

ValueBox::ValueBox(QWidget* parent) : QSpinBox(parent) {}

QValidator::State ValueBox::validate(QString& input, int&) const
{
    static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]*$"));
    const QString text = input.trimmed();
    if (!wholeNumber.match(text).hasMatch())
        return QValidator::Invalid;
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    if (!isNumber)
        return QValidator::Intermediate; // empty, a lone "-", or more digits than fit
    return number >= minimum() && number <= maximum() ? QValidator::Acceptable
                                                      : QValidator::Intermediate;
}

void ValueBox::fixup(QString& input) const
{
    const QString text = input.trimmed();
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    if (isNumber)
        input = QString::number(std::clamp<qlonglong>(number, minimum(), maximum()));
    else if (!text.isEmpty() && text != QLatin1String("-"))
        // A string of digits too long for any integer lies beyond the upper bound.
        input = text.startsWith('-') ? QString::number(minimum()) : QString::number(maximum());
    else
        input = QString::number(value()); // nothing typed: keep the value
}

} // namespace VornicEditor
