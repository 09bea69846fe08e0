// The files a change writes besides the ROM, judged before its first byte: an output that is
// the ROM, a patch it reads or the other output, by whatever name leads there ("./x", a
// symbolic link, a hard link, a link to a file not made yet), and an undo patch or copy on a
// standard output that cannot take it, are refused with the ROM and every file as they were.
// A dry run writes none of them. Run as a process, POSIX only: links and broken standard
// outputs are made the POSIX way.
#include "formats/bps_encoder.h"
#include "tests/support/bps_bytes.h"
#include "tests/support/broken_output.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/cli_runner.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

#include <unistd.h>

using VornicTest::BrokenOutput;
using VornicTest::readFile;
using VornicTest::runTool;
using VornicTest::ToolOutcome;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

// Qt Test stores row values as QVariant, so addColumn and QFETCH need this enum to be a known
// metatype. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(VornicTest::BrokenOutput)

namespace
{

// Built on the first call and then shared by every row, so the 4 MiB image (0x400000 bytes) is
// generated once per process. Later checks compare files against this same object, which is why it
// is handed out as const.
const QByteArray& originalRom()
{
    static const QByteArray rom = VornicTest::varied(0x400000);
    return rom;
}

// An IPS patch of one record: offset 00 00 10, length 00 01, data 07, so it sets the byte at 0x10
// to 07. The length of 14 (5 + 3 + 2 + 1 + 3) is given because a plain C string would stop at the
// first zero byte. The literal is split before EOF because the E would otherwise be read as a
// further hex digit of \x07.
const QByteArray kOldCopy("the copy a user keeps");
const QByteArray kPatch("PATCH\x00\x00\x10\x00\x01\x07"
                        "EOF",
                        14);

// The ROM, a patch of each format, a file already at same.bin, and names that lead to them.
void makeFiles()
{
    writeFile("file.bin", originalRom());
    writeFile("p.ips", kPatch);
    // The same one-byte change as kPatch makes, so the IPS and BPS rows ask for the same result.
    const QByteArray changed = VornicTest::changedAt(originalRom(), 0x10, "\x07");
    writeFile("p.bps", VornicTest::toQt(VornicEditor::encodeBps(VornicTest::toBytes(originalRom()),
                                                                VornicTest::toBytes(changed))));
    writeFile("same.bin", kOldCopy);
    QVERIFY(symlink("same.bin", "same-link.bin") == 0);
    QVERIFY(link("same.bin", "same-hard.bin") == 0);
    QVERIFY(symlink("new.bin", "new-link.bin") == 0); // to a file not made yet
    QVERIFY(symlink("file.bin", "rom-link.bin") == 0);
    QVERIFY(link("file.bin", "rom-hard.bin") == 0);
    QVERIFY(symlink("p.ips", "patch-link.ips") == 0);
}

// Every file as makeFiles left it, and nothing new but what the row names.
void verifyUntouched()
{
    QVERIFY(*readFile("file.bin") == originalRom());
    QCOMPARE(*readFile("same.bin"), kOldCopy);
    QCOMPARE(*readFile("p.ips"), kPatch);
    QVERIFY(!QFileInfo::exists("new.bin"));
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
}

} // namespace

class TestCliChangeTargets final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its rows by the _data suffix. Rename both together, or QFETCH
    // finds no columns.
    void outputsThatMeetAreRefused_data();
    void outputsThatMeetAreRefused();
    void brokenStandardOutputIsRefusedFirst_data();
    void brokenStandardOutputIsRefusedFirst();
    void dryRunWritesNoFile_data();
    void dryRunWritesNoFile();
};

void TestCliChangeTargets::outputsThatMeetAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // Completed by the name given to --output, exactly as typed, even where --undo-ips spells the
    // file differently: the hard link row expects same-hard.bin, not same.bin.
    const QString same = "vornic-patch: --undo-ips and --output name the same file, ";
    const QString nothing = ". Nothing was written.\n";
    const struct {
        const char* command;
        QStringList change;
    } commands[] = {
        {"apply", {"apply", "characters:0", "1"}},
        {"apply-ips", {"apply-ips", "p.ips"}},
        {"apply-bps", {"apply-bps", "p.bps"}},
    };
    for (const auto& each : commands) {
        // Named apart, not bound: a lambda may not capture a structured binding in clang 14.
        const char* command = each.command;
        const QStringList& change = each.change;
        // Returns the new row so that the caller can stream its two values, in the order the
        // columns were added. The command in the row name keeps names distinct across the three
        // passes.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", command, name);
        };
        row("copy and undo patch as one name")
            << change + QStringList{"--output", "same.bin", "--undo-ips", "same.bin"}
            << same + "same.bin" + nothing;
        row("copy and undo patch spelled apart")
            << change + QStringList{"--output", "same.bin", "--undo-ips", "./same.bin"}
            << same + "same.bin" + nothing;
        row("undo patch through a link to the copy")
            << change + QStringList{"--output", "same.bin", "--undo-ips", "same-link.bin"}
            << same + "same.bin" + nothing;
        // A hard link has no target path to follow, so comparing resolved paths would not catch
        // this pair; the two names have to be recognised as one existing file.
        row("undo patch as a hard link of the copy")
            << change + QStringList{"--output", "same-hard.bin", "--undo-ips", "same.bin"}
            << same + "same-hard.bin" + nothing;
        // The opposite case: neither name leads to an existing file, so there is no file identity
        // to compare, and the link's target has to be matched with ./new.bin by path.
        row("copy through a link to a file not made yet")
            << change + QStringList{"--output", "new-link.bin", "--undo-ips", "./new.bin"}
            << same + "new-link.bin" + nothing;
        row("both on standard output")
            << change + QStringList{"--output", "-", "--undo-ips", "-"}
            << QString("vornic-patch: The %1 command: --undo-ips and --output cannot both be "
                       "standard output (\"-\") (see vornic-patch --help)\n")
                   .arg(command);
        row("undo patch as the ROM, spelled apart")
            << change + QStringList{"--undo-ips", "./file.bin"}
            << "vornic-patch: --undo-ips ./file.bin is the ROM image itself; name another file\n";
        row("undo patch as a hard link of the ROM")
            << change + QStringList{"--undo-ips", "rom-hard.bin"}
            << "vornic-patch: --undo-ips rom-hard.bin is the ROM image itself; name another "
               "file\n";
        row("copy through a link to the ROM")
            << change + QStringList{"--output", "rom-link.bin"}
            << "vornic-patch: --output rom-link.bin is the ROM image itself; name another file\n";
    }
    QTest::newRow("apply-ips, undo patch as the patch, spelled apart")
        << QStringList{"apply-ips", "p.ips", "--undo-ips", "./p.ips"}
        << "vornic-patch: --undo-ips ./p.ips is the patch p.ips itself; name another file" +
               nothing;
    // No --rom is given here, yet the message names file.bin as the ROM image. The ROM would be
    // changed in place while also being read as the patch.
    QTest::newRow("apply-ips, the ROM in place as the patch, spelled apart")
        << QStringList{"apply-ips", "./file.bin"}
        << "vornic-patch: The ROM image file.bin is the patch ./file.bin itself; name another "
           "file" +
               nothing;
    QTest::newRow("apply-ips, the ROM as the patch through a hard link, a dry run")
        << QStringList{"apply-ips", "rom-hard.bin", "--dry-run"}
        << "vornic-patch: The ROM image file.bin is the patch rom-hard.bin itself; name another "
           "file" +
               nothing;
    // An IPS file is handed to apply-bps on purpose or not, the expected message is still about
    // the shared file, so the names must be compared before the patch format is judged.
    QTest::newRow("apply-bps, --rom through a link to the patch")
        << QStringList{"apply-bps", "p.ips", "--rom", "patch-link.ips"}
        << "vornic-patch: The ROM image patch-link.ips is the patch p.ips itself; name another "
           "file" +
               nothing;
    QTest::newRow("apply-ips, copy through a link to the patch")
        << QStringList{"apply-ips", "p.ips", "--output", "patch-link.ips"}
        << "vornic-patch: --output patch-link.ips is the patch p.ips itself; name another file" +
               nothing;
}

void TestCliChangeTargets::outputsThatMeetAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    WorkingDirectory dir;
    makeFiles();

    const ToolOutcome outcome = runTool(arguments);

    // The message is compared whole and before the status, so a failing row shows what the tool
    // said. Status 2 marks these refusals; a broken standard output gives 1.
    QCOMPARE(outcome.err, message);
    QCOMPARE(outcome.status, 2);
    QCOMPARE(outcome.out, QString());
    verifyUntouched();
}

void TestCliChangeTargets::brokenStandardOutputIsRefusedFirst_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<BrokenOutput>("output");
    QTest::addColumn<QString>("why");

    const struct {
        const char* name;
        BrokenOutput output;
        const char* why;
    } outputs[] = {
        {"closed", BrokenOutput::Closed, "is closed"},
        {"full", BrokenOutput::Full, "fails: No space left on device"},
        {"a pipe without a reader", BrokenOutput::ReaderGone, "is a pipe that nothing reads"},
    };
    // Each list must end with the option and its "-": the row name and the expected message both
    // take the option from size() - 2. For the first list, of five items, that is index 3,
    // --undo-ips.
    const QStringList changes[] = {
        {"apply", "characters:0", "1", "--undo-ips", "-"},
        {"apply-ips", "p.ips", "--undo-ips", "-"},
        {"apply-bps", "p.bps", "--undo-ips", "-"},
        {"apply-ips", "p.ips", "--output", "-"},
    };
    for (const QStringList& change : changes) {
        for (const auto& [name, output, why] : outputs)
            QTest::addRow("%s %s, %s", qPrintable(change[0]), qPrintable(change[change.size() - 2]),
                          name)
                << change << output << why;
    }
}

void TestCliChangeTargets::brokenStandardOutputIsRefusedFirst()
{
    QFETCH(QStringList, arguments);
    QFETCH(BrokenOutput, output);
    QFETCH(QString, why);
    WorkingDirectory dir;
    makeFiles();

    // The ROM check that follows matters most for the --undo-ips rows: the ROM must not be changed
    // when the patch that would undo the change cannot be delivered.
    const ToolOutcome outcome = VornicTest::runToolWithOutput(arguments, output);

    QCOMPARE(outcome.err, "vornic-patch: " + arguments[arguments.size() - 2] +
                              " - cannot be written: standard output " + why +
                              ". Nothing was written.\n");
    QCOMPARE(outcome.status, 1);
    verifyUntouched();
}

void TestCliChangeTargets::dryRunWritesNoFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("summary");

    // The counts follow from the fixtures: one value set for apply, the single one-byte record of
    // kPatch for apply-ips, and the one differing byte at 0x10 for apply-bps.
    QTest::newRow("apply, copy") << QStringList{"apply", "--dry-run", "characters:0",
                                                "1",     "-o",        "new.bin"}
                                 << "Dry run: 1 write checked, nothing written to new.bin.";
    QTest::newRow("apply-ips, copy")
        << QStringList{"apply-ips", "--dry-run", "p.ips", "-o", "new.bin"}
        << "Dry run: 1 record (1 byte) checked, nothing written to new.bin.";
    QTest::newRow("apply-bps, copy")
        << QStringList{"apply-bps", "--dry-run", "p.bps", "-o", "new.bin"}
        << "Dry run: 1 byte in 1 range of p.bps checked, nothing written to new.bin.";
}

void TestCliChangeTargets::dryRunWritesNoFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, summary);
    WorkingDirectory dir;
    makeFiles();

    const ToolOutcome outcome = runTool(arguments);

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    // Only the end of the output is fixed, so lines printed before the summary do not matter. That
    // new.bin is really absent is checked by verifyUntouched, not taken from the summary.
    QVERIFY2(outcome.out.endsWith(summary + "\n"), qPrintable(outcome.out));
    verifyUntouched();
}

// Runs the tests under QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliChangeTargets)
#include "tst_cli_change_targets.moc"
