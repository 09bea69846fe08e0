#include "ui/shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>

namespace VornicEditor
{
namespace
{

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

// xdg-open's exit statuses, told for the user.
QString openerFailure(int exitCode)
{
    switch (exitCode) {
    case 2:
        return QCoreApplication::translate("Shell", "It is not there.");
    case 3:
        return QCoreApplication::translate("Shell", "The desktop has no program to show it.");
    case 4:
        return QCoreApplication::translate("Shell", "The program the desktop chose for it failed.");
    default:
        return QCoreApplication::translate("Shell", "The desktop's opener, xdg-open, failed "
                                                    "with status %1.")
            .arg(exitCode);
    }
}

// QDesktopServices only says whether xdg-open could be started; whether it found a program
// for the target is its exit status. It is watched from the event loop, so the window never
// waits for it, however long it stays (some desktops keep it until the viewer closes).
void openWithXdgOpen(const QString& target, const Shell::Failed& failed)
{
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target}); // an argument, never a command line for a shell
    opener->setStandardInputFile(QProcess::nullDevice());
    // The viewer it starts may outlive it: it writes where the editor writes, never into a
    // pipe that closes with the opener.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int exitCode, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status == QProcess::CrashExit)
                             failed(QCoreApplication::translate(
                                 "Shell", "The desktop's opener, xdg-open, crashed."));
                         else if (exitCode != 0)
                             failed(openerFailure(exitCode));
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return; // a crash ends in finished as well
                         opener->deleteLater();
                         failed(QCoreApplication::translate(
                             "Shell", "The desktop's opener, xdg-open, is not installed."));
                     });
    opener->start();
}

class DesktopShell final : public Shell
{
public:
    void openDocument(const QString& absolutePath, Failed failed) override
    {
        openWithXdgOpen(absolutePath, failed);
    }
    void openWebAddress(const QUrl& address, Failed failed) override
    {
        openWithXdgOpen(address.toString(QUrl::FullyEncoded), failed);
    }
};

#else

// Here the desktop answers at once.
class DesktopShell final : public Shell
{
public:
    void openDocument(const QString& absolutePath, Failed failed) override
    {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath)))
            failed(QCoreApplication::translate("Shell", "The desktop has no program to show it."));
    }
    void openWebAddress(const QUrl& address, Failed failed) override
    {
        if (!QDesktopServices::openUrl(address))
            failed(QCoreApplication::translate("Shell", "The desktop has no web browser to "
                                                        "show it."));
    }
};

#endif

} // namespace

Shell& desktopShell()
{
    static DesktopShell shell;
    return shell;
}

} // namespace VornicEditor
