// A ROM's identity as the program under test sees it, so that a test can leave a journal
// the program takes for its own, under Wine too.
#pragma once

#include "rom/rom_journal.h"
#include "tests/support/cli_runner.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace VornicTest
{

#ifndef Q_OS_WIN
// The serial number Wine gives the drive that holds path, as its own `vol` prints it
// ("Volume Serial Number is 5a00-0000"): Windows names a file by it and the file's index.
inline std::uint64_t wineVolumeSerial(const QString& path)
{
    QStringList command = toolCommand();
    command.removeLast(); // the emulator, without vornic-patch.exe
    const QString emulator = command.takeFirst();
    QProcess vol;
    vol.start(emulator,
              command + QStringList{"cmd", "/c", "vol", pathAsTheToolNamesIt(path).left(2)});
    vol.waitForFinished(60000);
    const QRegularExpressionMatch serial =
        QRegularExpression("([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})")
            .match(QString::fromLocal8Bit(vol.readAllStandardOutput()));
    return serial.hasMatch() ? (serial.captured(1) + serial.captured(2)).toULongLong(nullptr, 16)
                             : 0;
}
#endif

// The ROM as the program under test will find it, so that it takes the journal for its own.
inline VornicEditor::RomIdentity identityAsTheToolSeesIt(const QString& path)
{
    VornicEditor::RomFileStatus status;
    if (VornicEditor::systemFileIo().statusOfPath(path.toStdString(), status) != 0)
        return {};
    VornicEditor::RomIdentity identity = VornicEditor::identityOf(status);
#ifndef Q_OS_WIN
    // Under Wine a file's index is its inode; the volume serial number is Wine's own.
    if (testsWindowsProgram())
        identity.device = wineVolumeSerial(QFileInfo(path).absoluteFilePath());
#endif
    return identity;
}

} // namespace VornicTest
