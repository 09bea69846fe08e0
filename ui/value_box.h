#pragma once

#include <QSpinBox>

namespace VornicEditor
{

// A whole-number box that brings a typed number beyond a bound to that bound (typing 70000
// with a maximum of 65535 gives 65535) instead of refusing the keystroke. A typed fraction is
// taken and truncated toward zero ("1.5" and "1,5" give 1, in any locale). Text that turns
// into no number keeps what the text before gave ("abc" changes nothing, "1e2" gives 1). No
// keystroke is ever refused: refusing one would join the digits around it into another number.
class ValueBox final : public QSpinBox
{
    Q_OBJECT

public:
    explicit ValueBox(QWidget* parent = nullptr);

    // The value the text shown now comes to once the box takes it (as it does on losing the
    // focus, or before an Apply), without taking it: 300 typed under a maximum of 255 is 255.
    int settledValue() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

} // namespace VornicEditor
