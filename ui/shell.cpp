#include "shell.h"

#include <QDesktopServices>

namespace VornicEditor
{
namespace
{

class DesktopShell final : public Shell
{
public:
    bool openDocument(const QString& absolutePath) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath));
    }
    bool openWebAddress(const QUrl& address) override { return QDesktopServices::openUrl(address); }
};

} // namespace

Shell& desktopShell()
{
    static DesktopShell shell;
    return shell;
}

} // namespace VornicEditor
