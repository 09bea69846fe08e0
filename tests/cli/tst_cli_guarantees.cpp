// What vornic-patch promises about the files it touches, seen from outside as a script sees
// it: an interrupted change put back and said so, the ROM never written over by an output
// file, a landed change never reported as failed, and names that cannot play tricks on the
// terminal.
#include "rom/rom_journal.h"
#include "tests/support/broken_output.h"
#include "tests/support/cli_runner.h"
#include "tests/support/journal_builder.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/tool_identity.h"

#include <QtTest>

using namespace VornicEditor;
using VornicTest::pathAsTheToolNamesIt;
using VornicTest::readFile;
using VornicTest::runTool;
using VornicTest::ToolOutcome;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// Built on the first call and shared by the tests after that. It is const because
// QByteArray::replace works in place: a test that needs changed bytes copies it first, as in
// QByteArray(blankRom()).replace(...).
const QByteArray& blankRom()
{
    static const QByteArray rom(VornicTest::kImageSize, '\0');
    return rom;
}

} // namespace

class TestCliGuarantees final : public QObject
{
    Q_OBJECT

private slots:
    void interruptedChangeIsPutBackAndSaidSo();
    void landedChangeWithLostReportHasItsOwnStatus_data();
    void landedChangeWithLostReportHasItsOwnStatus();
    void undoPatchLostOnStandardOutputIsTold();
    void ipsNeverWritesOverTheRom();
    void controlCharactersInNamesAreEscaped();
};

// Follows one leftover journal through two runs: a dry run that may only report it, then a real
// change that first undoes the interrupted one. The order matters, since the real change deletes
// the journal.
void TestCliGuarantees::interruptedChangeIsPutBackAndSaidSo()
{
    WorkingDirectory dir;
    // As a crash left it: "Brom (Jump Height)" = 300 half applied, its journal beside it.
    writeFile("file.bin", QByteArray(blankRom()).replace(0xA362, 2, "\x2C\x01"));
    // The file has to exist before its identity is read, and the journal below is built around
    // that identity. A zero inode ends the test here, before a journal is made from it.
    const RomIdentity rom = VornicTest::identityAsTheToolSeesIt("file.bin");
    QVERIFY(rom.inode != 0);
    // Each write gives an offset, the old bytes and the new ones. 300 is 0x012C, stored low byte
    // first as 2C 01. The file holds the new bytes at 0xA362 and still the old zeros at 0x3FB964,
    // which makes the change half applied.
    writeFile("file.bin-journal",
              QByteArray::fromStdString(VornicTest::journalFileBytes(VornicTest::journalOf(
                  rom, {{0xA362, {0, 0}, {0x2C, 0x01}}, {0x3FB964, {0, 0}, {0x2C, 0x01}}}))));

    const ToolOutcome looked = runTool({"apply", "--dry-run", "physics:2", "7"});
    QVERIFY2(looked.status == 0, qPrintable(looked.err));
    // A message about the ROM names it with its folder.
    const QString here = pathAsTheToolNamesIt(QDir::currentPath() + '/');
    // The whole error text is compared, so any further notice would fail the test. The count of 2
    // is the number of writes in the journal, not of bytes.
    QCOMPARE(looked.err, "vornic-patch: " + here +
                             "file.bin-journal is waiting: an earlier change to " + here +
                             "file.bin was interrupted, and the next change first puts "
                             "back the old bytes of its 2 writes.\n");
    // A dry run reports the journal and leaves it in place for the next real change.
    QVERIFY(QFileInfo::exists("file.bin-journal"));

    const ToolOutcome applied = runTool({"apply", "physics:2", "7"});
    QCOMPARE(applied.status, 0);
    QCOMPARE(applied.err, "vornic-patch: An earlier change to " + here +
                              "file.bin was interrupted; its old bytes were put back from " + here +
                              "file.bin-journal before this change.\n");
    QVERIFY(applied.out.endsWith("Applied 1 write to file.bin.\n"));
    // Starting from the blank image proves both halves: 0xA362 is back to zero, and the single new
    // byte is the 7 asked for at 0x3FBA14.
    QCOMPARE(*readFile("file.bin"), QByteArray(blankRom()).replace(0x3FBA14, 1, "\x07"));
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
}

void TestCliGuarantees::landedChangeWithLostReportHasItsOwnStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("romChanged");

    QTest::newRow("apply") << QStringList{"apply", "physics:2", "7"} << 3
                           << "vornic-patch: The change landed in file.bin, but its report could "
                              "not be written: No space left on device\n"
                           << true;
    QTest::newRow("ips") << QStringList{"ips", "-o", "out.ips", "physics:2", "7"} << 3
                         << "vornic-patch: out.ips was written, but its report could not be "
                            "written: No space left on device\n"
                         << false;
    QTest::newRow("apply-ips") << QStringList{"apply-ips", "p.ips"} << 3
                               << "vornic-patch: The change landed in file.bin, but its report "
                                  "could not be written: No space left on device\n"
                               << true;
    // The copy was written; the ROM it was made from did not change.
    QTest::newRow("apply --output")
        << QStringList{"apply", "--output", "new.bin", "physics:2", "7"} << 3
        << "vornic-patch: new.bin was written, but its report could not be written: No space "
           "left on device\n"
        << false;
    // Putting an interrupted change's old bytes back changes the ROM too: back to blank here.
    QTest::newRow("recover") << QStringList{"recover"} << 3
                             << "vornic-patch: The change landed in file.bin, but its report "
                                "could not be written: No space left on device\n"
                             << false;
    // A change found whole is kept: it landed in the ROM all the same.
    QTest::newRow("recover of a change that landed whole")
        << QStringList{"recover"} << 3
        << "vornic-patch: The change landed in file.bin, but its report could not be written: No "
           "space left on device\n"
        << true;
    // Nothing landed: a plain failure to write the output.
    QTest::newRow("dry run") << QStringList{"apply", "--dry-run", "physics:2", "7"} << 1
                             << "vornic-patch: Cannot write to standard output\n"
                             << false;
}

void TestCliGuarantees::landedChangeWithLostReportHasItsOwnStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, romChanged);
    if (VornicTest::testsWindowsProgram())
        QSKIP("needs a file size limit, which the Windows program under Wine does not have");
    WorkingDirectory dir;
    writeFile("file.bin", blankRom());
    writeFile("p.ips", QByteArray("PATCH\x3F\xBA\x14\x00\x01\x07"
                                  "EOF",
                                  14));
    if (arguments.first() == "recover") {
        // As a crash left "Brom (Jump Height)" = 300: its first byte written, its journal beside.
        const bool whole = QString(QTest::currentDataTag()).contains("landed whole");
        const int landed = whole ? 2 : 1;
        writeFile("file.bin",
                  QByteArray(blankRom()).replace(0xA362, landed, QByteArray("\x2C\x01", landed)));
        writeFile("file.bin-journal",
                  QByteArray::fromStdString(VornicTest::journalFileBytes(
                      VornicTest::journalOf(VornicTest::identityAsTheToolSeesIt("file.bin"),
                                            {{0xA362, {0, 0}, {0x2C, 0x01}}}))));
    }

    const ToolOutcome outcome = runTool(arguments, "/dev/full");

    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.err, message);
    QCOMPARE(*readFile("file.bin") != blankRom(), romChanged);
}

// The undo patch goes to standard output, which fails only once it is written to: the change
// has landed, and the failure names the undo patch as the user asked for it.
void TestCliGuarantees::undoPatchLostOnStandardOutputIsTold()
{
    if (VornicTest::testsWindowsProgram())
        QSKIP("needs a file size limit, which the Windows program under Wine does not have");
    WorkingDirectory dir;
    writeFile("file.bin", blankRom());
    writeFile("p.ips", QByteArray("PATCH\x3F\xBA\x14\x00\x01\x07"
                                  "EOF",
                                  14));

    const ToolOutcome outcome = VornicTest::runToolWithOutput(
        {"apply-ips", "p.ips", "--undo-ips", "-"}, VornicTest::BrokenOutput::FailsWhenWritten);

    QCOMPARE(outcome.status, 1);
    const QString expected =
        "vornic-patch: " + pathAsTheToolNamesIt(QDir::currentPath() + "/file.bin") +
        " was changed, but the undo patch standard output was not written: "
        "File too large.\n";
    QVERIFY2(outcome.err.endsWith(expected), qPrintable(outcome.err));
    QVERIFY(*readFile("file.bin") != blankRom());
}

void TestCliGuarantees::ipsNeverWritesOverTheRom()
{
    WorkingDirectory dir;
    writeFile("rom.bin", blankRom());
    // The folder must exist, or sub/../rom.bin would not resolve to the ROM on systems that walk
    // the path step by step.
    QVERIFY(QDir().mkdir("sub"));

    // The output and the ROM are one file under two spellings. Comparing the two arguments as text
    // would miss that, and the patch would replace the image.
    const ToolOutcome outcome =
        runTool({"ips", "-o", "sub/../rom.bin", "--rom", "rom.bin", "physics:2", "7"});

    QCOMPARE(outcome.status, 1);
    // The ROM is named by its absolute path, as every message about it is.
    QCOMPARE(outcome.err, "vornic-patch: Cannot write sub/../rom.bin: it is the ROM image " +
                              pathAsTheToolNamesIt(QDir::currentPath() + "/rom.bin") +
                              ". Nothing was written.\n");
    QVERIFY(*readFile("rom.bin") == blankRom());
}

void TestCliGuarantees::controlCharactersInNamesAreEscaped()
{
    WorkingDirectory dir;

    // The name holds an escape sequence that clears a terminal and a carriage return that moves to
    // the start of the line. No such file exists, so the tool has to print the name in its error.
    const ToolOutcome outcome = runTool({"apply", "--rom", "a\x1B[2Jb\rc.bin", "physics:2", "7"});

    QCOMPARE(outcome.status, 1);
    // Windows names cannot hold control characters at all.
    const QString reason =
        VornicTest::testsWindowsProgram() ? "Invalid argument" : "No such file or directory";
    QVERIFY2(outcome.err.startsWith("vornic-patch: Cannot write " +
                                    pathAsTheToolNamesIt(QDir::currentPath() + '/') +
                                    "a\\x1B[2Jb\\x0Dc.bin: " + reason + "."),
             qPrintable(outcome.err));
    // Checks the whole error for raw control bytes, including whatever follows the start compared
    // above.
    QVERIFY(!outcome.err.contains('\x1B') && !outcome.err.contains('\r'));
}

QTEST_GUILESS_MAIN(TestCliGuarantees)
#include "tst_cli_guarantees.moc"
