#include "ui/enter_clicks.h"

#include <QKeyEvent>
#include <QPushButton>

namespace VornicEditor
{
namespace
{

class EnterClicks final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Only the bare key (the keypad's counts): a shortcut with Enter in it stays a shortcut.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = static_cast<QPushButton*>(watched);
        if (!key->isAutoRepeat() && button->isEnabled()) // held down, it clicks once
            button->click();
        return true;
    }
};

} // namespace

void clickFocusedButtonsOnEnter(QWidget& window)
{
    auto* filter = new EnterClicks(&window);
    for (QPushButton* button : window.findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

} // namespace VornicEditor
