// apply-ips and the undo patches of apply and apply-ips, run as processes: an undo patch gives
// the ROM back byte for byte, an IPS reader of the test's own agrees with apply-ips, and every
// malformed patch is refused with nothing written.
#include "tests/support/broken_output.h"
#include "tests/support/cli_runner.h"
#include "tests/support/ips_reader.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

#include <optional>
#include <tuple>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using VornicTest::applyIps;
using VornicTest::kImageSize;
using VornicTest::patched;
using VornicTest::pathAsTheToolNamesIt;
using VornicTest::readFile;
using VornicTest::runTool;
using VornicTest::ToolOutcome;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// A ROM whose bytes differ from their neighbours, so that a byte put back in the wrong place
// or order shows.
const QByteArray& originalRom()
{
    static const QByteArray rom = [] {
        QByteArray bytes(kImageSize, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + i / 251) % 256);
        return bytes;
    }();
    return rom;
}

QByteArray record(int offset, const QByteArray& data)
{
    QByteArray bytes;
    bytes += char(offset >> 16);
    bytes += char(offset >> 8);
    bytes += char(offset);
    bytes += char(data.size() >> 8);
    bytes += char(data.size());
    return bytes + data;
}

QByteArray run(int offset, int length, char byte)
{
    QByteArray bytes = record(offset, {}).left(3);
    bytes += QByteArray(2, '\0');
    bytes += char(length >> 8);
    bytes += char(length);
    bytes += byte;
    return bytes;
}

QStringList everythingUnder(const QString& directory)
{
    QStringList names =
        QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class TestCliApplyIps final : public QObject
{
    Q_OBJECT

private slots:
    void undoPatchGivesTheRomBack_data();
    void undoPatchGivesTheRomBack();
    void undoPatchOnlyWhenTheChangeLanded();
    void undoPatchThatCannotBeWrittenKeepsTheChangesNotices_data();
    void undoPatchThatCannotBeWrittenKeepsTheChangesNotices();
    void undoPatchThatCannotBeWrittenIsRefusedFirst_data();
    void undoPatchThatCannotBeWrittenIsRefusedFirst();
    void appliesOrRefusesPatches_data();
    void unreadablePatchIsRefused_data();
    void unreadablePatchIsRefused();
    void appliesOrRefusesPatches();
    void dryRunAndUndoOfApplyIps();
    void patchTooLargeForAnyJournalIsRefusedUnread_data();
    void patchTooLargeForAnyJournalIsRefusedUnread();
    void outOfMemoryIsToldNotACrash();
};

void TestCliApplyIps::undoPatchGivesTheRomBack_data()
{
    QTest::addColumn<QStringList>("pairs");

    QTest::newRow("Lives, two bytes") << QStringList{"characters:0", "300"};
    QTest::newRow("Baddy Hit Counter") << QStringList{"characters:1", "100"};
    QTest::newRow("Banana Counter") << QStringList{"characters:2", "254"};
    QTest::newRow("Brom Invinsibelity on") << QStringList{"characters:3", "1"};
    QTest::newRow("Brom Invinsibelity off") << QStringList{"characters:3", "0"};
    QTest::newRow("Kill Enemies on Contact") << QStringList{"characters:4", "1"};
    QTest::newRow("Keep Animals") << QStringList{"characters:5", "1"};
    QTest::newRow("Keep Animals, writing nothing") << QStringList{"characters:5", "2"};
    QTest::newRow("Brom (Jump Height)") << QStringList{"physics:0", "65535"};
    QTest::newRow("Brom Jump Multiple Times") << QStringList{"physics:1", "0"};
    QTest::newRow("Animal Jump Height") << QStringList{"physics:2", "0"};
    // The later write overwrites part of the earlier one: only reverse order gives it back.
    QTest::newRow("overlapping entries")
        << QStringList{"Banana Counter", "5", "Brom (Jump Height)", "300", "characters:2", "7"};
}

void TestCliApplyIps::undoPatchGivesTheRomBack()
{
    QFETCH(QStringList, pairs);
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());

    const ToolOutcome applied = runTool(QStringList{"apply", "--undo-ips", "u.ips"} + pairs);
    QVERIFY2(applied.status == 0, qPrintable(applied.err));
    QVERIFY2(applied.out.contains("Wrote the undo patch u.ips"), qPrintable(applied.out));
    const QByteArray changed = *readFile("file.bin");
    const QByteArray undo = *readFile("u.ips");

    const std::optional<QByteArray> byOwnReader = applyIps(changed, undo);
    QVERIFY2(byOwnReader, "the undo patch does not read as IPS");
    QVERIFY(*byOwnReader == originalRom());

    const ToolOutcome undone = runTool({"apply-ips", "u.ips"});
    // The status and both streams: under Wine this once failed with nothing on standard error.
    QVERIFY2(undone.status == 0,
             qPrintable(QString("status %1\n%2%3").arg(undone.status).arg(undone.err, undone.out)));
    QVERIFY(*readFile("file.bin") == originalRom());
    QCOMPARE(everythingUnder(dir.path()), (QStringList{"file.bin", "u.ips"}));
}

void TestCliApplyIps::undoPatchOnlyWhenTheChangeLanded()
{
    WorkingDirectory dir;
    const QByteArray shortRom = originalRom().left(0x3FA000);
    writeFile("file.bin", shortRom);
    writeFile("kept.ips", "an older file");

    // Lives fits, Baddy Hit Counter does not: the change is refused whole.
    const ToolOutcome refused =
        runTool({"apply", "--undo-ips", "u.ips", "characters:0", "5", "characters:1", "5"});
    QCOMPARE(refused.status, 1);
    QVERIFY(!QFileInfo::exists("u.ips"));
    const ToolOutcome refusedOverOld =
        runTool({"apply", "--undo-ips", "kept.ips", "characters:1", "5"});
    QCOMPARE(refusedOverOld.status, 1);
    QCOMPARE(*readFile("kept.ips"), QByteArray("an older file"));
    QVERIFY(*readFile("file.bin") == shortRom);

    const ToolOutcome overTheRom =
        runTool({"apply", "--undo-ips", "./file.bin", "characters:0", "5"});
    QCOMPARE(overTheRom.status, 2);
    QVERIFY2(overTheRom.err.contains("is the ROM image itself"), qPrintable(overTheRom.err));
    const ToolOutcome withDryRun =
        runTool({"apply", "--dry-run", "--undo-ips", "u.ips", "characters:0", "5"});
    QCOMPARE(withDryRun.status, 2);
    QVERIFY(*readFile("file.bin") == shortRom);
    QCOMPARE(everythingUnder(dir.path()), (QStringList{"file.bin", "kept.ips"}));
}

// The change landed and told what it met (here a torn journal it deleted); an undo patch that
// then fails must not take those notices with it.
void TestCliApplyIps::undoPatchThatCannotBeWrittenKeepsTheChangesNotices_data()
{
    QTest::addColumn<QStringList>("command");

    QTest::newRow("apply") << QStringList{"apply", "--undo-ips", "-", "characters:0", "5"};
    QTest::newRow("apply-ips") << QStringList{"apply-ips", "p.ips", "--undo-ips", "-"};
}

// Only a full disk fails the undo patch after the change: everything else is seen before it.

void TestCliApplyIps::undoPatchThatCannotBeWrittenKeepsTheChangesNotices()
{
    QFETCH(QStringList, command);
    if (VornicTest::testsWindowsProgram())
        QSKIP("needs a file size limit, which the Windows program under Wine does not have");
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    writeFile("file.bin-journal", QByteArray()); // as a crash before its first byte leaves it
    writeFile("p.ips", QByteArray("PATCH\x00\x10\x00\x00\x01"
                                  "AEOF",
                                  14));

    const ToolOutcome outcome =
        VornicTest::runToolWithOutput(command, VornicTest::BrokenOutput::FailsWhenWritten);

    QCOMPARE(outcome.status, 1);
    // The messages, after the report of the change, which goes there as the undo patch takes
    // standard output.
    const QStringList lines =
        outcome.err.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^vornic-patch: "));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains("file.bin-journal"), qPrintable(outcome.err));
    QVERIFY2(lines[1].contains("the undo patch standard output was not written"),
             qPrintable(outcome.err));
    QVERIFY(*readFile("file.bin") != originalRom());
}

void TestCliApplyIps::undoPatchThatCannotBeWrittenIsRefusedFirst_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("undo");  // the undo patch's path, also in command
    QTest::addColumn<QString>("place"); // what stands in the way: "", "folder" or "fifo"

    for (const auto& [name, undo, place] : {std::tuple{"a missing folder", "missing/u.ips", ""},
                                            std::tuple{"a folder at the name", "u.ips", "folder"},
                                            std::tuple{"a FIFO at the name", "u.ips", "fifo"}}) {
        QTest::addRow("apply, %s", name)
            << QStringList{"apply", "--undo-ips", undo, "characters:0", "5"} << undo << place;
        QTest::addRow("apply-ips, %s", name)
            << QStringList{"apply-ips", "p.ips", "--undo-ips", undo} << undo << place;
    }
}

// An undo patch that could not be written after the change is refused before it: the ROM
// stays as it was, and the journal beside it too.
void TestCliApplyIps::undoPatchThatCannotBeWrittenIsRefusedFirst()
{
    QFETCH(QStringList, command);
    QFETCH(QString, undo);
    QFETCH(QString, place);
    if (place == "fifo" && VornicTest::testsWindowsProgram())
        QSKIP("Windows has no FIFOs: Wine shows its programs none");
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    writeFile("file.bin-journal", QByteArray());
    writeFile("p.ips", QByteArray("PATCH\x00\x10\x00\x00\x01"
                                  "AEOF",
                                  14));
    if (place == "folder")
        QVERIFY(QDir().mkdir(undo));
    if (place == "fifo")
        QCOMPARE(::mkfifo(qPrintable(undo), 0600), 0);

    const ToolOutcome outcome = runTool(command);

    QCOMPARE(outcome.status, 1);
    QCOMPARE(outcome.out, QString());
    QVERIFY2(outcome.err.startsWith("vornic-patch: --undo-ips " + undo + " cannot be written: ") &&
                 outcome.err.endsWith(". Nothing was written.\n") && outcome.err.count('\n') == 1,
             qPrintable(outcome.err));
    QCOMPARE(*readFile("file.bin"), originalRom());
    QCOMPARE(*readFile("file.bin-journal"), QByteArray());
    QCOMPARE(QDir()
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(),
             place.isEmpty() ? 3 : 4);
}

void TestCliApplyIps::appliesOrRefusesPatches_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<int>("status");    // 0: the patch lands
    QTest::addColumn<QString>("error"); // what the message says, the patch offset included

    const QByteArray end = "EOF";
    const int romEnd = kImageSize;
    QTest::newRow("plain and RLE records, overlapping, at the last byte")
        << "PATCH" + record(0x10, "\x01\x02\x03\x04\x05\x06") + run(0x12, 3000, '\x7F') +
               record(0x13, "\xAA") + record(romEnd - 1, "\x55") + end
        << 0 << "";
    QTest::newRow("no records") << QByteArray("PATCHEOF") << 0 << "";
    QTest::newRow("not IPS") << QByteArray("NOTAPATCH") << 2
                             << "p.ips is neither an IPS, a BPS nor a UPS patch";
    QTest::newRow("truncated header")
        << QByteArray("PAT") << 2 << "p.ips is cut short: it ends inside its \"PATCH\" header";
    QTest::newRow("truncated record header")
        << "PATCH" + record(0x10, "\x01") + record(0x20, "\x02").left(4) << 2
        << "the record at patch offset 0xB runs past the end of the file";
    QTest::newRow("truncated record bytes") << "PATCH" + record(0x10, "\x01\x02\x03").left(7) << 2
                                            << "the record at patch offset 0x5 runs past";
    QTest::newRow("truncated run")
        << "PATCH" + run(0x10, 4, 'x').left(7) << 2 << "the record at patch offset 0x5 runs past";
    QTest::newRow("a run of nothing") << "PATCH" + run(0x10, 0, 'x') + end << 2
                                      << "a record at patch offset 0x5 that repeats a byte 0 times";
    QTest::newRow("a record that starts at the ROM's end")
        << "PATCH" + record(0x10, "\x01") + record(romEnd, "\x02") + end << 1
        << "the record at patch offset 0xB writes 0x400000 to 0x400000, which starts at or past "
           "the end of $DIR/file.bin (4194304 bytes)";
    QTest::newRow("a record that runs past the ROM's end")
        << "PATCH" + record(romEnd - 1, "\x01\x02") + end << 1
        << "the record at patch offset 0x5 writes 0x3FFFFF to 0x400000, which runs past the end "
           "of $DIR/file.bin (4194304 bytes). $DIR/file.bin may not be the ROM image the patch "
           "is for, and a ROM image is never made longer in place: to grow it as the patch says, "
           "write the patched ROM image to a new file with --output NEW.";
    QTest::newRow("a run past the ROM's end")
        << "PATCH" + run(romEnd - 2, 3, 'x') + end << 1 << "the record at patch offset 0x5 writes";
    QTest::newRow("a truncation extension")
        << "PATCH" + record(0x10, "\x01") + end + QByteArray("\x10\x00\x00", 3) << 2
        << "p.ips makes a ROM image of 1048576 bytes from file.bin (4194304 bytes), and a ROM "
           "image is never made longer or shorter in place: write the patched ROM image to a new "
           "file with --output NEW.";
    QTest::newRow("bytes after EOF") << "PATCH" + record(0x10, "\x01") + end + "x" << 2
                                     << "p.ips goes on after \"EOF\" at patch offset 0xE";
    QTest::newRow("no EOF") << "PATCH" + record(0x10, "\x01") << 2
                            << "the \"EOF\" end mark is missing at patch offset 0xB";
    QTest::newRow("EOF cut short") << "PATCH" + record(0x10, "\x01") + "EO" << 2
                                   << "the \"EOF\" end mark is missing at patch offset 0xB";
}

void TestCliApplyIps::appliesOrRefusesPatches()
{
    QFETCH(QByteArray, patch);
    QFETCH(int, status);
    QFETCH(QString, error);
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    writeFile("p.ips", patch);
    // A message about the ROM names it with its folder: "$DIR" stands for the working one.
    error.replace("$DIR/", pathAsTheToolNamesIt(QDir::currentPath() + '/'));

    const ToolOutcome outcome = runTool({"apply-ips", "p.ips", "--undo-ips", "u.ips"});

    QCOMPARE(outcome.status, status);
    const QByteArray rom = *readFile("file.bin");
    if (status != 0) {
        QVERIFY2(outcome.err.contains(error) && outcome.err.endsWith("Nothing was written.\n"),
                 qPrintable(outcome.err));
        QVERIFY(rom == originalRom());
        QCOMPARE(everythingUnder(dir.path()), (QStringList{"file.bin", "p.ips"}));
        QVERIFY(!applyIps(originalRom(), patch)); // the test's own reader refuses it too
        return;
    }
    QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
    const std::optional<QByteArray> byOwnReader = applyIps(originalRom(), patch);
    QVERIFY(byOwnReader);
    QVERIFY(rom == *byOwnReader);
    QCOMPARE(rom.size(), originalRom().size());

    const ToolOutcome undone = runTool({"apply-ips", "u.ips"});
    // The status and both streams: under Wine this once failed with nothing on standard error.
    QVERIFY2(undone.status == 0,
             qPrintable(QString("status %1\n%2%3").arg(undone.status).arg(undone.err, undone.out)));
    QVERIFY(*readFile("file.bin") == originalRom());
}

void TestCliApplyIps::unreadablePatchIsRefused_data()
{
    QTest::addColumn<QString>("patch"); // what stands under p.ips: "nothing", "folder" or "fifo"
    QTest::addColumn<QString>("reason");

    QTest::newRow("no such file") << "nothing" << VornicTest::fileNotFoundText();
    QTest::newRow("a folder") << "folder"
                              << "It is a directory";
#ifdef Q_OS_UNIX
    // Refused before it is opened: no writer will ever come to the other end.
    QTest::newRow("a FIFO, which must not hang the command") << "fifo"
                                                             << "It is not a regular file";
#endif
}

void TestCliApplyIps::unreadablePatchIsRefused()
{
    QFETCH(QString, patch);
    QFETCH(QString, reason);
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    if (patch == "folder")
        QVERIFY(QDir().mkdir("p.ips"));
#ifdef Q_OS_UNIX
    if (patch == "fifo") {
        if (VornicTest::testsWindowsProgram())
            QSKIP("Windows has no FIFOs: Wine shows its programs none");
        QCOMPARE(mkfifo("p.ips", 0644), 0);
    }
#endif

    const ToolOutcome outcome = runTool({"apply-ips", "p.ips"});

    QCOMPARE(outcome.status, 1);
    QCOMPARE(outcome.err,
             "vornic-patch: Cannot read p.ips: " + reason + ". Nothing was written.\n");
    QVERIFY(*readFile("file.bin") == originalRom());
}

void TestCliApplyIps::dryRunAndUndoOfApplyIps()
{
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    writeFile("p.ips", "PATCH" + record(0x3FBA14, "\xC8") + record(0x3882B8, "\x2C\x01") + "EOF");

    const ToolOutcome dryRun = runTool({"apply-ips", "--dry-run", "p.ips"});
    QVERIFY2(dryRun.status == 0, qPrintable(dryRun.err));
    QVERIFY(*readFile("file.bin") == originalRom());
    const QString before3FBA14 =
        QString::asprintf("%02X", static_cast<unsigned char>(originalRom()[0x3FBA14]));
    QCOMPARE(
        dryRun.out.split('\n'),
        (QStringList{"  0x3FBA14  " + before3FBA14 + " -> C8",
                     QString::asprintf("  0x3882B8  %02X %02X -> 2C 01",
                                       static_cast<unsigned char>(originalRom()[0x3882B8]),
                                       static_cast<unsigned char>(originalRom()[0x3882B9])),
                     "Dry run: 2 records (3 bytes) checked, nothing written to file.bin.", ""}));

    const ToolOutcome applied =
        runTool({"apply-ips", "p.ips", "--rom", "file.bin", "--undo-ips", "u.ips"});
    QVERIFY2(applied.status == 0, qPrintable(applied.err));
    QVERIFY(*readFile("file.bin") == patched(originalRom(), "3FBA14=C8 3882B8=2C01"));
    QVERIFY2(applied.out.endsWith("Applied 2 records (3 bytes) of p.ips to file.bin.\n"
                                  "Wrote the undo patch u.ips (2 records).\n"),
             qPrintable(applied.out));
    QVERIFY(runTool({"apply-ips", "u.ips"}).status == 0);
    QVERIFY(*readFile("file.bin") == originalRom());
}

void TestCliApplyIps::patchTooLargeForAnyJournalIsRefusedUnread_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("a real run") << QStringList{"apply-ips", "p.ips"};
    // A dry run makes the checks a real run makes, and fails as it would.
    QTest::newRow("a dry run") << QStringList{"apply-ips", "--dry-run", "p.ips"};
}

// 1,200 run-length records of 8 bytes each declare 78,642,000 bytes over one stretch of the
// ROM: more than any journal of a 4 MiB ROM holds. Refused from the headers, before the
// records are made (the writer would refuse the change too, after making them).
void TestCliApplyIps::patchTooLargeForAnyJournalIsRefusedUnread()
{
    QFETCH(QStringList, arguments);
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    QByteArray patch = "PATCH";
    for (int i = 0; i < 1200; ++i)
        patch += run(0x10, 65535, '\x01');
    writeFile("p.ips", patch + "EOF");

    const ToolOutcome outcome = runTool(arguments);

    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.contains("p.ips declares 78642000 bytes in 1200 records, more than any "
                                  "change to") &&
                 outcome.err.endsWith("Nothing was written.\n"),
             qPrintable(outcome.err));
    QVERIFY(*readFile("file.bin") == originalRom());
    QCOMPARE(everythingUnder(dir.path()), (QStringList{"file.bin", "p.ips"}));
}

// A change that fits every rule but not the memory the program may have: the usual message
// and status 1, not an abort, and nothing written.
void TestCliApplyIps::outOfMemoryIsToldNotACrash()
{
    if (VornicTest::testsWindowsProgram())
        QSKIP("the address space is limited here with the shell's ulimit");
    WorkingDirectory dir;
    QByteArray rom(64 * 1024 * 1024, '\x10');
    writeFile("big.bin", rom);
    // 900 runs of 65,535 bytes side by side: 59 MB to write, about three times that to hold
    // (the records, and the journal's old and new bytes), above the limit.
    QByteArray patch = "PATCH";
    for (int i = 0; i < 900; ++i)
        patch += run(i * 65535, 65535, '\x01');
    writeFile("p.ips", patch + "EOF");

    QProcess process;
    process.start("sh", QStringList{"-c", "ulimit -v 120000; exec \"$0\" \"$@\""} +
                            VornicTest::toolCommand() +
                            QStringList{"apply-ips", "--rom", "big.bin", "p.ips"});
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (err.contains("AddressSanitizer"))
        QSKIP("the sanitizers need more address space than the limit leaves");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(err, QString("vornic-patch: There is not enough memory for this command.\n"));
    QVERIFY(*readFile("big.bin") == rom);
    QCOMPARE(everythingUnder(dir.path()), (QStringList{"big.bin", "p.ips"}));
}

QTEST_GUILESS_MAIN(TestCliApplyIps)
#include "tst_cli_apply_ips.moc"
