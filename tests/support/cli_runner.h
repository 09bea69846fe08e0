// Runs vornic-patch as a process, as a script would, for the command-line tests. The program's
// path comes from the test's VORNIC_PATCH_PROGRAM definition.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace VornicTest
{

struct ToolOutcome {
    int status = -1; // -1: the program did not finish by itself
    QString out;
    QString err;
};

inline ToolOutcome runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolOutcome outcome;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        outcome.err = "did not finish normally: " + process.errorString();
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.status = process.exitCode();
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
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
