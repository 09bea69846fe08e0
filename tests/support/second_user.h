// Another local user, for rows about what a neighbour can do to the user's files: uid and gid
// 1001, which need no entry in the user database. What that user makes, it makes itself, as a
// shell command run through setpriv, so that the system gives it that user's rights and owner.
// Switching users takes root, as CI runs; the rows that need it fail, never skip, without it.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace VornicTest
{

inline constexpr unsigned kSecondUser = 1001;

// Runs command with sh in the working directory, as the second user when asOther is set.
// Empty when it exits 0, else what went wrong.
inline QString shellFailure(const QString& command, bool asOther)
{
    const QString uid = QString::number(kSecondUser);
    QStringList arguments{"--reuid=" + uid, "--regid=" + uid, "--clear-groups", "sh", "-c",
                          command};
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    if (asOther)
        run.start("setpriv", arguments);
    else
        run.start("sh", {"-c", command});
    if (!run.waitForFinished(30000))
        return command + ": did not finish: " + run.errorString();
    if (run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
        return {};
    return command + ": " + QString::fromLocal8Bit(run.readAll());
}

// Lets the second user into the working directory, a private temporary folder, as it could
// reach any shared folder of a real system. The folders above it are left as they are.
inline QString letTheSecondUserIn()
{
#ifdef Q_OS_UNIX
    if (::chmod(".", 0755) != 0)
        return "cannot open the working directory to the second user";
#endif
    return shellFailure("test -x .", true);
}

} // namespace VornicTest
