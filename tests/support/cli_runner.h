// Runs vornic-patch as a process, as a script would, for the command-line tests. The program
// is this build's (the test's VORNIC_PATCH_PROGRAM definition), or the command in
// VORNIC_PATCH_COMMAND, such as "wine64 build-windows/cli/vornic-patch.exe", so that one table
// of cases holds for the program on every system. The helpers below say how the program under
// test names what the Linux one names differently.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace VornicTest
{

struct ToolOutcome {
    int status = -1; // -1: the program did not finish by itself
    QString out;
    QString err;
    QByteArray outBytes{}; // standard output as it came, for output that is a file's bytes
};

// The program under test and its leading arguments.
inline QStringList toolCommand()
{
    static const QStringList command = [] {
        const QString given = qEnvironmentVariable("VORNIC_PATCH_COMMAND");
        return given.isEmpty() ? QStringList{QStringLiteral(VORNIC_PATCH_PROGRAM)}
                               : QProcess::splitCommand(given);
    }();
    return command;
}

inline bool testsWindowsProgram()
{
    const QStringList command = toolCommand();
    return std::any_of(command.begin(), command.end(), [](const QString& part) {
        return part.endsWith(".exe", Qt::CaseInsensitive);
    });
}

// standardOutputFile: where the program's output goes instead of being read, such as a
// device that is always full.
// standardInput: what the program reads on standard input, which is closed after it.
// inChild: run in the child before the program starts (POSIX only), to bend its standard
// streams or limits as the world may hand them over.
inline ToolOutcome runTool(const QStringList& arguments, const QString& standardOutputFile = {},
                           const QByteArray& standardInput = {},
                           const std::function<void()>& inChild = {})
{
    QProcess process;
    if (!standardOutputFile.isEmpty())
        process.setStandardOutputFile(standardOutputFile);
#ifdef Q_OS_UNIX
    if (inChild)
        process.setChildProcessModifier(inChild);
#else
    Q_UNUSED(inChild);
#endif
    QStringList command = toolCommand();
    const QString program = command.takeFirst();
    process.start(program, command + arguments);
    if (process.waitForStarted(60000)) {
        process.write(standardInput);
        process.closeWriteChannel();
    }
    ToolOutcome outcome;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        outcome.err = "did not finish normally: " + process.errorString();
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.status = process.exitCode();
    outcome.outBytes = process.readAllStandardOutput();
    outcome.out = QString::fromUtf8(outcome.outBytes);
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    // Text written on Windows ends its lines with CR LF.
    if (testsWindowsProgram()) {
        outcome.out.replace("\r\n", "\n");
        outcome.err.replace("\r\n", "\n");
    }
    return outcome;
}

// An absolute path as the program under test writes it: under Wine, Linux's root is drive Z:
// and the separator a backslash.
inline QString pathAsTheToolNamesIt(const QString& path)
{
    if (!testsWindowsProgram())
        return path;
    QString windows = path;
    windows.replace('/', '\\');
    return path.startsWith('/') ? "Z:" + windows : windows;
}

// The system's text for "no such file", as the program under test quotes it. On Linux the
// Windows program runs under Wine, whose wording differs from Windows' own.
inline QString fileNotFoundText()
{
#ifdef Q_OS_WIN
    QString text = qt_error_string(2); // ERROR_FILE_NOT_FOUND, in the system's language
    while (text.endsWith('.') || text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return text;
#else
    return testsWindowsProgram() ? "File not found" : "No such file or directory";
#endif
}

// rom with "A362=2C01 3FBA14=C8" put in: the bytes at each offset, in file order.
inline QByteArray patched(QByteArray rom, const QString& patches)
{
    for (const QString& patch : patches.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = patch.split('=');
        const QByteArray bytes = QByteArray::fromHex(parts[1].toLatin1());
        rom.replace(parts[0].toInt(nullptr, 16), bytes.size(), bytes);
    }
    return rom;
}

} // namespace VornicTest
