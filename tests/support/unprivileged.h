// Rows about permissions mean nothing to root, who may read and write any file: run as root,
// as CI runs, a test hands such rows to a run of itself as the unprivileged user nobody
// (65534), through setpriv, and passes or fails with that run. The programs are copied first
// into a folder anyone may read, as the build folder may sit in a private home.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace VornicTest
{

inline bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

// Runs the test function (or "function:row") of this program as nobody. Empty when it
// passed, else what it printed. tool: the vornic-patch the test runs, copied beside it.
inline QString failureAsUnprivilegedUser(const QString& testFunction, const QString& tool = {})
{
    QTemporaryDir programs(QDir::tempPath() + "/vornic-unprivileged-XXXXXX");
    if (!programs.isValid())
        return "cannot make a folder for the programs";
    const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(programs.path(), executable);
    const QString test = programs.filePath("test");
    if (!QFile::copy(QCoreApplication::applicationFilePath(), test))
        return "cannot copy the test program";
    QFile::setPermissions(test, executable);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QDir::tempPath());
    environment.insert("TMPDIR", QDir::tempPath());
    if (!tool.isEmpty()) {
        const QString copy = programs.filePath("vornic-patch");
        if (!QFile::copy(tool, copy))
            return "cannot copy " + tool;
        QFile::setPermissions(copy, executable);
        environment.insert("VORNIC_PATCH_COMMAND", copy);
    }
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(QDir::tempPath());
    run.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", test, testFunction});
    if (!run.waitForFinished(120000))
        return "setpriv did not finish: " + run.errorString();
    if (run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
        return {};
    return QString::fromLocal8Bit(run.readAll());
}

} // namespace VornicTest
