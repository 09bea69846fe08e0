#pragma once

#include <QSpinBox>

namespace VornicEditor
{

// A whole-number box that brings a typed number beyond a bound to that bound (typing 70000
// with a maximum of 65535 gives 65535) instead of refusing the keystroke, and refuses text
// that is not a number, which leaves the value as it was. A typed fraction is taken and
// truncated toward zero ("1.5" gives 1): refusing only the decimal point would join the
// digits around it into another number.
class ValueBox final : public QSpinBox
{
    Q_OBJECT

public:
    explicit ValueBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

} // namespace VornicEditor
