// `vornic-patch recover`, and what show says of a journal waiting, run as a process as a user
// runs them; with --rom naming a symbolic link, the ROM it leads to is the one dealt with.
#include "rom/rom_journal.h"
#include "tests/support/broken_output.h"
#include "tests/support/cli_runner.h"
#include "tests/support/journal_builder.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/tool_identity.h"

#include <QtTest>

using namespace VornicEditor;
using VornicTest::readFile;
using VornicTest::runTool;
using VornicTest::ToolOutcome;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// The ROM as it stood before the interrupted change: 0x10 throughout, so the old bytes that
// leave() records in the journal, 0x10 0x10 at 0x100 and 0x10 at 0x200, agree with it. A different
// fill here needs the same change there.
const QByteArray kBefore(VornicTest::kImageSize, '\x10');

// "Brom (Jump Height)" = 300 cut short: 0xA362.. would be 2C 01, only the first range landed.
QByteArray halfDone()
{
    // 300 is 0x012C, stored low byte first. Two bytes take the place of two, so the image keeps
    // its size, and kBefore itself stays as it was because a copy is changed.
    return QByteArray(kBefore).replace(0x100, 2, "\x2C\x01");
}

// Sets up one interrupted state in the current folder, so a WorkingDirectory must exist first.
// "whole" matches no branch and keeps the starting state: 2C 01 landed at 0x100, 0x10 still at
// 0x200, and a complete journal beside the ROM. A second call in the same folder writes the ROM
// afresh, and the journal too for the kinds that have one as a file.
void leave(const QString& kind)
{
    writeFile("file.bin", halfDone());
    std::string journal = VornicTest::journalFileBytes(
        VornicTest::journalOf(VornicTest::identityAsTheToolSeesIt("file.bin"),
                              {{0x100, {0x10, 0x10}, {0x2C, 0x01}}, {0x200, {0x10}, {0x07}}}));
    // 0x42 at 0x100 is neither the journal's old byte 0x10 nor its new byte 0x2C, so this ROM
    // cannot be the change stopped part way. The refusals tested below rest on that; with either
    // of those two bytes the state would look recoverable.
    if (kind == "restored backup")
        writeFile("file.bin", QByteArray(kBefore).replace(0x100, 1, "\x42"));
    else if (kind == "landed")
        writeFile("file.bin", QByteArray(halfDone()).replace(0x200, 1, "\x07"));
    else if (kind == "torn")
        journal.resize(journal.size() - 1);
    else if (kind == "foreign")
        journal = "notes\n\n";
    // Decided apart from the chain above: "folder" puts a directory where the journal would lie,
    // and "none" leaves the half-changed ROM with nothing beside it.
    if (kind == "folder")
        QDir().mkdir("file.bin-journal");
    else if (kind != "none")
        writeFile("file.bin-journal", QByteArray::fromStdString(journal));
}

} // namespace

// Each case makes a fresh folder, lets leave() put a ROM and a journal in it, runs the tool there
// as a process and then looks at the exit status, the two output streams and the files. A slot
// ending in _data feeds its rows to the slot of the same name, which Qt Test runs once per row.
class TestCliRecover final : public QObject
{
    Q_OBJECT

private slots:
    void recover_data();
    void recover();
    void showAndDryRunSayAJournalWaits();
    void dryRunFailsWhereTheRealChangeWould_data();
    void dryRunFailsWhereTheRealChangeWould();
    void undoPatchThatCannotBeWrittenKeepsTheNotices_data();
    void undoPatchThatCannotBeWrittenKeepsTheNotices();
};

// Status 0 is success, 1 a refusal for the state of the files, 2 a command line that is itself
// wrong. The values streamed into a row must follow the order and types of the columns, and the
// test fetches them by the column names.
void TestCliRecover::recover_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");  // in the output, or the error for a failure
    QTest::addColumn<QString>("romAs"); // "before", "as left"
    QTest::addColumn<bool>("journalStays");

    const QStringList recover{"recover"};
    const QStringList discard{"recover", "--discard"};
    QTest::newRow("nothing waiting") << "none" << recover << 0 << "No journal is waiting"
                                     << "as left" << false;
    QTest::newRow("a whole journal is put back")
        << "whole" << recover << 0 << "Put back the old bytes of 2 writes"
        << "before" << false;
    QTest::newRow("through a symbolic link to the ROM")
        << "whole" << QStringList{"recover", "--rom", "link.bin"} << 0
        << "Put back the old bytes of 2 writes"
        << "before" << false;
    // The change first undoes the interrupted one and then writes its own value. That value lands
    // beyond the first 0x300 bytes, so the range around the journal's offsets must equal kBefore
    // afterwards.
    QTest::newRow("a change through the link puts it back too")
        << "whole" << QStringList{"apply", "--rom", "link.bin", "physics:2", "7"} << 0
        << "Applied 1 write"
        << "before" << false;
    QTest::newRow("a change that landed whole is kept")
        << "landed" << recover << 0 << "that had landed whole: file.bin keeps it"
        << "as left" << false;
    QTest::newRow("a torn journal is deleted") << "torn" << recover << 0 << "was cut short"
                                               << "as left" << false;
    QTest::newRow("a ROM changed since is refused")
        << "restored backup" << recover << 1 << "changed after the interrupted change"
        << "as left" << true;
    QTest::newRow("--discard keeps the ROM as it is")
        << "restored backup" << discard << 0 << "held an interrupted change"
        << "as left" << false;
    QTest::newRow("--discard deletes a file of the user's, saying what it was")
        << "foreign" << discard << 0 << "file.bin-journal (7 bytes) is no journal of this program"
        << "as left" << false;
    QTest::newRow("--discard leaves what is not a file of the user's")
        << "folder" << discard << 1 << "is not a regular file"
        << "as left" << true;
    // Deleting the journal of a change that can still be put back leaves the ROM half
    // changed: only on a second word.
    QTest::newRow("--discard of a change that can be put back says how much and refuses")
        << "whole" << discard << 1
        << "2 of the 3 bytes it covers hold the change's new bytes, the rest their old ones"
        << "as left" << true;
    QTest::newRow("--leave-half-changed says it is meant")
        << "whole" << QStringList{"recover", "--discard", "--leave-half-changed"} << 0
        << "file.bin stays half changed, 2 bytes holding the interrupted change's new bytes"
        << "as left" << false;
    QTest::newRow("--leave-half-changed without --discard is refused")
        << "whole" << QStringList{"recover", "--leave-half-changed"} << 2 << "goes with --discard"
        << "as left" << true;
}

void TestCliRecover::recover()
{
    QFETCH(QString, left);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QString, romAs);
    QFETCH(bool, journalStays);
    WorkingDirectory dir;
    const bool throughLink = arguments.contains("link.bin");
    leave(left);
    if (throughLink) {
#ifndef Q_OS_UNIX
        QSKIP("symbolic links are made here with POSIX calls");
#endif
        if (VornicTest::testsWindowsProgram())
            QSKIP("Wine shows Windows programs no symbolic links of Linux");
        QVERIFY(QFile::link("file.bin", "link.bin"));
        // With the journal moved to the link's name, these rows pass only when the tool finds
        // link.bin-journal and puts the old bytes into file.bin.
        QVERIFY(QFile::rename("file.bin-journal", "link.bin-journal"));
    }
    // Read after leave() and before the run, as the reference for the "as left" rows.
    const QByteArray found = *readFile("file.bin");

    const ToolOutcome outcome = runTool(arguments);

    QVERIFY2(outcome.status == status, qPrintable(outcome.err));
    QVERIFY2((status == 0 ? outcome.out : outcome.err).contains(said),
             qPrintable(outcome.out + outcome.err));
    // A refusal names the way out; a command line refused names what it got wrong.
    if (status == 1)
        QVERIFY2(outcome.err.contains("vornic-patch recover"), qPrintable(outcome.err));
    // What became of the journal is told once, on standard output.
    if (status == 0 && arguments.first() == "recover")
        QCOMPARE(outcome.err, QString());
    QByteArray expected = romAs == "before" ? kBefore : found;
    // For apply this makes the next comparison the file against itself, so what proves the old
    // bytes are back is the check of 0x100 to 0x2FF against kBefore, which spans both ranges of
    // the journal.
    if (arguments.first() == "apply")
        expected = *readFile("file.bin"); // the entry's bytes on top, checked below
    QCOMPARE(readFile("file.bin")->left(0x300), expected.left(0x300));
    if (romAs == "before")
        QCOMPARE(readFile("file.bin")->mid(0x100, 0x200), kBefore.mid(0x100, 0x200));
    QCOMPARE(QFileInfo::exists(throughLink ? "link.bin-journal" : "file.bin-journal"),
             journalStays);
}

// Neither command changes the files, so the journal is still there for the second run. The second
// leave() then turns the same folder into the state that a real change refuses, and show must say
// so in advance.
void TestCliRecover::showAndDryRunSayAJournalWaits()
{
    WorkingDirectory dir;
    leave("whole");
    const ToolOutcome shown = runTool({"show", "physics:2"});
    QVERIFY2(shown.err.contains("file.bin-journal is waiting") &&
                 shown.err.contains("puts the old ones back"),
             qPrintable(shown.err));
    const ToolOutcome dry = runTool({"apply", "--dry-run", "physics:2", "7"});
    QVERIFY2(dry.err.contains("is waiting"), qPrintable(dry.err));

    leave("restored backup");
    const ToolOutcome refused = runTool({"show", "physics:2"});
    QVERIFY2(refused.err.contains("A real change would be refused") &&
                 refused.err.contains("vornic-patch recover"),
             qPrintable(refused.err));
}

void TestCliRecover::dryRunFailsWhereTheRealChangeWould_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("apply") << QStringList{"apply", "--dry-run", "physics:2", "7"};
    QTest::newRow("apply-ips") << QStringList{"apply-ips", "--dry-run", "p.ips"};
}

// A journal that refuses every change fails a dry run too, with the reason: a script can ask
// first.
void TestCliRecover::dryRunFailsWhereTheRealChangeWould()
{
    QFETCH(QStringList, arguments);
    WorkingDirectory dir;
    leave("restored backup");
    // One IPS record: offset 00 00 10, length 00 01, byte 07. The size 14 is passed because the
    // zero bytes would otherwise end the string early, and "EOF" is a literal of its own because
    // its E would be read as another hexadecimal digit of \x07.
    writeFile("p.ips", QByteArray("PATCH\x00\x00\x10\x00\x01\x07"
                                  "EOF",
                                  14));
    const QByteArray found = *readFile("file.bin");

    const ToolOutcome dry = runTool(arguments);

    QVERIFY2(dry.status == 1, qPrintable(dry.err));
    QVERIFY2(dry.err.contains("A real change would be refused") &&
                 dry.err.contains("changed after the interrupted change"),
             qPrintable(dry.err));
    QVERIFY(*readFile("file.bin") == found);
    QVERIFY(QFileInfo::exists("file.bin-journal"));
}

void TestCliRecover::undoPatchThatCannotBeWrittenKeepsTheNotices_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("apply") << QStringList{"apply", "--undo-ips", "-", "physics:2", "7"};
    QTest::newRow("apply-ips") << QStringList{"apply-ips", "--undo-ips", "-", "p.ips"};
}

// The change landed after dealing with a journal; its undo patch then cannot be written (to
// a standard output that fails only once it is written to): the failure still tells what became of
// the journal.
void TestCliRecover::undoPatchThatCannotBeWrittenKeepsTheNotices()
{
    QFETCH(QStringList, arguments);
    if (VornicTest::testsWindowsProgram())
        QSKIP("needs a file size limit, which the Windows program under Wine does not have");
    WorkingDirectory dir;
    // A torn journal does not stop a change, so the run gets as far as the undo patch, and its
    // failure is the one reported.
    leave("torn");
    writeFile("p.ips", QByteArray("PATCH\x00\x00\x10\x00\x01\x07"
                                  "EOF",
                                  14));

    const ToolOutcome outcome =
        VornicTest::runToolWithOutput(arguments, VornicTest::BrokenOutput::FailsWhenWritten);

    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.contains("was interrupted before it wrote to the file; its unfinished") &&
                 outcome.err.contains("the undo patch standard output was not written"),
             qPrintable(outcome.err));
    // Gone although the run failed: the journal was dealt with before the undo patch was tried.
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
}

// Supplies a main() without a GUI, so the test runs with no display. The .moc file has to be
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCliRecover)
#include "tst_cli_recover.moc"
