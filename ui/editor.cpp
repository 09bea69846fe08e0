#include "ui/editor.h"

#include "ui/main_window.h"

#include <QApplication>

namespace VornicEditor
{

int runEditor(Shell& shell, const Workspace& workspace)
{
    MyForm window(shell, workspace);
    window.show();
    QApplication::exec();
    // Confirmation windows have no owner and do not keep the program alive: they go now.
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

} // namespace VornicEditor
