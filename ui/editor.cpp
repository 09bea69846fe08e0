#include "ui/editor.h"

#include "ui/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace VornicEditor
{
namespace
{

// Tells about the ROM once the window's first frame has been painted: the notice stands over
// the window, and the checks behind it (the ROM's file, a journal beside it) do not hold that
// frame back.
class TellAfterFirstFrame final : public QObject
{
public:
    explicit TellAfterFirstFrame(MyForm& window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            // Once the frame is on the screen: the paint event comes before it is.
            QTimer::singleShot(0, &window_, [window = &window_] { window->tellAboutRom(); });
        }
        return false;
    }

private:
    MyForm& window_;
};

} // namespace

int runEditor(Shell& shell, const Workspace& workspace)
{
    MyForm window(shell, workspace);
    new TellAfterFirstFrame(window);
    window.show();
    QApplication::exec();
    // Confirmation windows have no owner and do not keep the program alive: they go now.
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

} // namespace VornicEditor
