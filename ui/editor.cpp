#include "ui/editor.h"

#include "ui/main_window.h"

#include <QApplication>
#include <QTimer>

namespace VornicEditor
{

int runEditor(Shell& shell, const Workspace& workspace)
{
    MyForm window(shell, workspace);
    window.show();
    // Once the window is up, so that the notice stands over it.
    QTimer::singleShot(0, &window, [&window] { window.tellAboutRom(); });
    QApplication::exec();
    // Confirmation windows have no owner and do not keep the program alive: they go now.
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

} // namespace VornicEditor
