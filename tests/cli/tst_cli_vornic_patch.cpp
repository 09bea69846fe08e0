// Runs vornic-patch as a process in a temporary working directory, as a script would, and
// checks what it leaves in the files and what it prints.
#include "tests/support/cli_runner.h"
#include "tests/support/ips_reader.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/unprivileged.h"

#include <QtTest>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using VornicTest::applyIps;
using VornicTest::fileNotFoundText;
using VornicTest::patched;
using VornicTest::pathAsTheToolNamesIt;
using VornicTest::readFile;
using VornicTest::runTool;
using VornicTest::testsWindowsProgram;
using VornicTest::ToolOutcome;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// Built on the first call and shared from then on, so the tests compare against one image instead
// of filling a new one each time. Being all zeros, it cannot show by itself that a zero byte was
// written; the printed lines do that.
const QByteArray& blankRom()
{
    static const QByteArray rom(VornicTest::kImageSize, '\0');
    return rom;
}

// Drops empty parts, so the newline at the end of the output adds no empty last line to the
// expected lists. A blank line inside the output would go unnoticed for the same reason.
QStringList linesOf(const QString& text)
{
    return text.split('\n', Qt::SkipEmptyParts);
}

// Every name under the directory, so that a test sees a stray temporary file or a new one.
QStringList everythingUnder(const QString& directory)
{
    // Names are relative to the directory, folders are listed beside their contents, and hidden
    // files are included. QDirIterator promises no order, so the sort is what lets callers compare
    // the result with a fixed list.
    QStringList names;
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(directory).relativeFilePath(it.next());
    names.sort();
    return names;
}

} // namespace

// Most tests follow one path: prepare a temporary folder, run the tool in it, then compare the
// status, the printed lines, the file bytes and the list of names left in the folder. Expected
// bytes come from patched() or are written out by hand, so the tool is not measured against its
// own output, except where two of its commands are meant to agree.
class TestVornicPatch final : public QObject
{
    Q_OBJECT

private slots:
    void appliesEntriesAndPrintsEachWrite_data();
    void appliesEntriesAndPrintsEachWrite();
    void dryRunTouchesNothing();
    void ipsHoldsWhatTheWritesLeave();
    void ipsPatchLeavesTheBytesApplyLeaves_data();
    void ipsPatchLeavesTheBytesApplyLeaves();
    void ipsOutputIsReplacedWholeOrNotAtAll();
    void takesNamesBeyondAscii();
    void refusesBadInput_data();
    void refusesBadInput();
    void listShowsEveryEntry_data();
    void listShowsEveryEntry();
    void helpAndVersion_data();
    void helpAndVersion();
    void helpFitsEightyColumns_data();
    void helpFitsEightyColumns();
};

// The patches column describes the final ROM, the printed column each write as it happened; where
// writes overlap the two differ on purpose. An offset given in patches takes as many bytes as
// follow the equals sign.
void TestVornicPatch::appliesEntriesAndPrintsEachWrite_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("rom");     // where the blank ROM lies
    QTest::addColumn<QString>("patches"); // what the ROM holds afterwards
    QTest::addColumn<QStringList>("printed");

    QTest::newRow("by position") << QStringList{"apply", "characters:0", "5"} << "file.bin"
                                 << "3882B8=05"
                                 << QStringList{"Lives (Start With) (characters:0) = 5",
                                                "  0x3882B8  00 -> 05",
                                                "Applied 1 write to file.bin."};
    // 300 does not fit in one byte, so two are written, low byte first: 0x012C becomes 2C 01. The
    // old bytes are printed in the same width, hence 00 00 rather than the single 00 of the row
    // before.
    QTest::newRow("by item text, two bytes above 255")
        << QStringList{"apply", "Lives (Start With)", "300"} << "file.bin"
        << "3882B8=2C01"
        << QStringList{"Lives (Start With) (characters:0) = 300", "  0x3882B8  00 00 -> 2C 01",
                       "Applied 1 write to file.bin."};
    QTest::newRow("65535 where no maximum is set")
        << QStringList{"apply", "Lives (Start With)", "65535"} << "file.bin"
        << "3882B8=FFFF"
        << QStringList{"Lives (Start With) (characters:0) = 65535", "  0x3882B8  00 00 -> FF FF",
                       "Applied 1 write to file.bin."};
    QTest::newRow("an entry's own maximum")
        << QStringList{"apply", "Baddy Hit Counter", "100"} << "file.bin"
        << "3FFA70=64"
        << QStringList{"Baddy Hit Counter (characters:1) = 100", "  0x3FFA70  00 -> 64",
                       "Applied 1 write to file.bin."};
    // 255 takes one byte, and the second offset gets 255 + 1 = 256 in that same width, which
    // leaves 00. Choosing the width anew for 256 would write 00 01 and change the byte after
    // 0xA36B.
    QTest::newRow("v + 1 keeps the byte count of v")
        << QStringList{"apply", "Banana Counter", "255"} << "file.bin"
        << "A362=FF A36B=00"
        << QStringList{"Banana Counter (characters:2) = 255", "  0xA362  00 -> FF",
                       "  0xA36B  00 -> 00", "Applied 2 writes to file.bin."};
    QTest::newRow("on") << QStringList{"apply", "characters:3", "1"} << "file.bin"
                        << "3FA2A0=60"
                        << QStringList{"Brom Invinsibelity (characters:3) = 1",
                                       "  0x3FA2A0  00 -> 60", "Applied 1 write to file.bin."};
    QTest::newRow("off") << QStringList{"apply", "characters:3", "0"} << "file.bin"
                         << "3FA2A0=A4"
                         << QStringList{"Brom Invinsibelity (characters:3) = 0",
                                        "  0x3FA2A0  00 -> A4", "Applied 1 write to file.bin."};
    // The write of 00 over 00 changes nothing in the ROM but is still printed and counted, so the
    // summary says 4 writes and not 3.
    QTest::newRow("fixed bytes, a zero byte among them")
        << QStringList{"apply", "Kill Enemies on Contact", "1"} << "file.bin"
        << "3FC746=82 3FD320=82 3FA79B=00 3686A2=EA"
        << QStringList{"Kill Enemies on Contact (characters:4) = 1",
                       "  0x3FC746  00 -> 82",
                       "  0x3FD320  00 -> 82",
                       "  0x3FA79B  00 -> 00",
                       "  0x3686A2  00 -> EA",
                       "Applied 4 writes to file.bin."};
    // 2 is within this entry's range but is not 1, so it means off, and off has no bytes here.
    // That is a success with its own closing line, not an error.
    QTest::newRow("a value with no writes")
        << QStringList{"apply", "characters:5", "2"} << "file.bin"
        << ""
        << QStringList{"Keep Animals After completing levels. (characters:5) = 2",
                       "  no writes for this value", "Nothing to write: file.bin is unchanged."};
    // The bytes are printed in the order of the entry's own writes, 0x3FB925 before 0x3FB924, not
    // sorted by offset. They are fixed, so 7 appears in the heading but in no byte.
    QTest::newRow("higher offset first")
        << QStringList{"apply", "Brom Jump Multiple Times in mid air.", "7"} << "file.bin"
        << "3FB925=29 3FB924=80"
        << QStringList{"Brom Jump Multiple Times in mid air. (physics:1) = 7",
                       "  0x3FB925  00 -> 29", "  0x3FB924  00 -> 80",
                       "Applied 2 writes to file.bin."};
    // Both entries write 0xA362. The second shows 05 as the old byte although the file held 00
    // when the run began, so the old bytes must be taken with the earlier writes counted in.
    QTest::newRow("a later entry sees an earlier one's bytes")
        << QStringList{"apply", "Banana Counter", "5", "Brom (Jump Height)", "7"} << "file.bin"
        << "A362=07 A36B=06 3FB964=07"
        << QStringList{
               "Banana Counter (characters:2) = 5",  "  0xA362  00 -> 05", "  0xA36B  00 -> 06",
               "Brom (Jump Height) (physics:0) = 7", "  0xA362  05 -> 07", "  0x3FB964  00 -> 07",
               "Applied 4 writes to file.bin."};
    // Both writes at 0x3FA2A0 are printed and counted, the second with 60 as its old byte, while
    // the ROM ends with A4.
    QTest::newRow("the last of two at one offset wins")
        << QStringList{"apply", "characters:3", "1", "characters:3", "0"} << "file.bin"
        << "3FA2A0=A4"
        << QStringList{"Brom Invinsibelity (characters:3) = 1", "  0x3FA2A0  00 -> 60",
                       "Brom Invinsibelity (characters:3) = 0", "  0x3FA2A0  60 -> A4",
                       "Applied 2 writes to file.bin."};
    // The expected summary names other.bin, and the folder holds no file.bin at all, so falling
    // back to the default name would fail.
    QTest::newRow("--rom after the pairs")
        << QStringList{"apply", "physics:2", "9", "--rom", "other.bin"} << "other.bin"
        << "3FBA14=09"
        << QStringList{"Animal Jump Height (physics:2) = 9", "  0x3FBA14  00 -> 09",
                       "Applied 1 write to other.bin."};
    QTest::newRow("--rom=PATH") << QStringList{"apply", "--rom=other.bin", "physics:2", "9"}
                                << "other.bin"
                                << "3FBA14=09"
                                << QStringList{"Animal Jump Height (physics:2) = 9",
                                               "  0x3FBA14  00 -> 09",
                                               "Applied 1 write to other.bin."};
    // The heading prints the entry's name as the lists spell it, not as it was typed, so a user
    // sees which entry was meant.
    QTest::newRow("an item text in other case, without its final period")
        << QStringList{"apply", "keep animals after completing levels", "1"} << "file.bin"
        << "8394=60 3883CB=65"
        << QStringList{"Keep Animals After completing levels. (characters:5) = 1",
                       "  0x8394  00 -> 60", "  0x3883CB  00 -> 65",
                       "Applied 2 writes to file.bin."};
    // The value is echoed in decimal whatever way it was typed: 0x1F is 31.
    QTest::newRow("a value in hexadecimal after 0x")
        << QStringList{"apply", "physics:2", "0x1F"} << "file.bin"
        << "3FBA14=1F"
        << QStringList{"Animal Jump Height (physics:2) = 31", "  0x3FBA14  00 -> 1F",
                       "Applied 1 write to file.bin."};
    QTest::newRow("a value in hexadecimal after $, in either case")
        << QStringList{"apply", "physics:2", "$fF"} << "file.bin"
        << "3FBA14=FF"
        << QStringList{"Animal Jump Height (physics:2) = 255", "  0x3FBA14  00 -> FF",
                       "Applied 1 write to file.bin."};
    QTest::newRow("-- ends the options")
        << QStringList{"apply", "--", "physics:2", "9"} << "file.bin"
        << "3FBA14=09"
        << QStringList{"Animal Jump Height (physics:2) = 9", "  0x3FBA14  00 -> 09",
                       "Applied 1 write to file.bin."};
}

// Each row starts from a ROM of zeros under the name it gives and must leave exactly that one name
// in the folder: no journal and no temporary file may stay behind after a success. Standard error
// must be empty, so a stray warning fails the row too.
void TestVornicPatch::appliesEntriesAndPrintsEachWrite()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, rom);
    QFETCH(QString, patches);
    QFETCH(QStringList, printed);
    WorkingDirectory dir;
    writeFile(rom, blankRom());

    const ToolOutcome outcome = runTool(arguments);

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QCOMPARE(outcome.err, QString());
    QCOMPARE(linesOf(outcome.out), printed);
    QVERIFY(*readFile(rom) == patched(blankRom(), patches));
    QCOMPARE(everythingUnder(dir.path()), QStringList{rom});
}

void TestVornicPatch::dryRunTouchesNothing()
{
    WorkingDirectory dir;
    writeFile("file.bin", blankRom());
    // A time far in the past, so that even a rewrite with the same bytes would show in the
    // modification time.
    const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        // The block closes the file before the tool runs, so this handle cannot get in its way or
        // touch the time later. Qt sets a file's time through an open handle.
        QFile file("file.bin");
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    // Three writes in all: 200 at 0xA362 and 201 at 0xA36B for Banana Counter, and 300 as one
    // write of two bytes for Lives.
    const QStringList pairs{"Banana Counter", "200", "Lives (Start With)", "300"};

    const ToolOutcome dryRun = runTool(QStringList{"apply", "--dry-run"} + pairs);

    QVERIFY2(dryRun.status == 0, qPrintable(dryRun.err));
    QVERIFY(*readFile("file.bin") == blankRom());
    QCOMPARE(QFileInfo("file.bin").lastModified(), longAgo);
    // The closing line is taken off and checked alone, because it is the one part that must differ
    // between the two runs. What remains can then be compared as a whole.
    QStringList dryLines = linesOf(dryRun.out);
    QCOMPARE(dryLines.takeLast(), "Dry run: 3 writes checked, nothing written to file.bin.");

    // It shows what the real apply then does.
    const ToolOutcome applied = runTool(QStringList{"apply"} + pairs);
    QVERIFY2(applied.status == 0, qPrintable(applied.err));
    QStringList appliedLines = linesOf(applied.out);
    QCOMPARE(appliedLines.takeLast(), "Applied 3 writes to file.bin.");
    // Holds down to the old bytes: had the dry run written anything, apply would now print
    // different bytes to the left of its arrows.
    QCOMPARE(dryLines, appliedLines);
    QVERIFY(*readFile("file.bin") != blankRom());
}

// Nine writes become eight records. Brom (Jump Height) = 300 puts 2C 01 at 0xA362, then Banana
// Counter = 255 puts FF on the first of them, so the record there holds FF 01. The records run by
// offset while the printed lines keep the order of the command line.
void TestVornicPatch::ipsHoldsWhatTheWritesLeave()
{
    WorkingDirectory dir; // no ROM here: ips reads none
    // The bytes the writes leave, in offset order: the later write at 0xA362 over the earlier
    // one, in one record.
    const QByteArray expected("PATCH"
                              "\x00\xA3\x62\x00\x02\xFF\x01"
                              "\x00\xA3\x6B\x00\x01\x00"
                              "\x36\x86\xA2\x00\x01\xEA"
                              "\x3F\xA7\x9B\x00\x01\x00"
                              "\x3F\xB9\x64\x00\x02\x2C\x01"
                              "\x3F\xBA\x14\x00\x01\xC8"
                              "\x3F\xC7\x46\x00\x01\x82"
                              "\x3F\xD3\x20\x00\x01\x82"
                              "EOF",
                              5 + 6 * 6 + 2 * 7 + 3);

    // The entries are given out of offset order, starting with one whose offsets are high, so that
    // a patch written in the order of the command line would not match.
    const ToolOutcome outcome =
        runTool({"ips", "-o", "out.ips", "Kill Enemies on Contact", "1", "Brom (Jump Height)",
                 "300", "Banana Counter", "255", "physics:2", "200"});

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QCOMPARE(outcome.err, QString());
    QCOMPARE(*readFile("out.ips"), expected);
    QCOMPARE(everythingUnder(dir.path()), QStringList{"out.ips"});
    // Without a ROM there are no old bytes to show, so each line has the new bytes alone, with no
    // arrow. The lines still tell both writes at 0xA362.
    QCOMPARE(linesOf(outcome.out),
             (QStringList{"Kill Enemies on Contact (characters:4) = 1", "  0x3FC746  82",
                          "  0x3FD320  82", "  0x3FA79B  00", "  0x3686A2  EA",
                          "Brom (Jump Height) (physics:0) = 300", "  0xA362  2C 01",
                          "  0x3FB964  2C 01", "Banana Counter (characters:2) = 255",
                          "  0xA362  FF", "  0xA36B  00", "Animal Jump Height (physics:2) = 200",
                          "  0x3FBA14  C8", "Wrote 8 records to out.ips."}));
}

// The rows are chosen for overlap, where a patch could go wrong by keeping the bytes of an earlier
// write. In the last one, Banana Counter puts FF at 0xA362 and Brom (Jump Height) = 256 then puts
// 00 01 over it.
void TestVornicPatch::ipsPatchLeavesTheBytesApplyLeaves_data()
{
    QTest::addColumn<QStringList>("pairs");

    QTest::newRow("entries sharing an offset")
        << QStringList{"Banana Counter", "5", "Brom (Jump Height)", "300"};
    QTest::newRow("one entry twice") << QStringList{"characters:3", "1", "characters:3", "0"};
    QTest::newRow("every entry") << QStringList{
        "characters:0", "65535", "characters:1", "100", "characters:2", "255",
        "characters:3", "1",     "characters:4", "1",   "characters:5", "1",
        "physics:0",    "256",   "physics:1",    "0",   "physics:2",    "255"};
}

// Takes two ways to the same bytes: the ROM changed by apply, and a blank ROM changed by the patch
// through the tests' own IPS reader. Comparing the two shows that ips and apply agree.
void TestVornicPatch::ipsPatchLeavesTheBytesApplyLeaves()
{
    QFETCH(QStringList, pairs);
    WorkingDirectory dir;
    writeFile("file.bin", blankRom());

    const ToolOutcome ips = runTool(QStringList{"ips", "-o", "out.ips"} + pairs);
    QVERIFY2(ips.status == 0, qPrintable(ips.err));
    const ToolOutcome applied = runTool(QStringList{"apply"} + pairs);
    QVERIFY2(applied.status == 0, qPrintable(applied.err));

    const QByteArray rom = *readFile("file.bin");
    // Guards the comparison below, which would also pass if neither command did anything.
    QVERIFY(rom != blankRom());
    const std::optional<QByteArray> viaPatch =
        applyIps(blankRom(), *readFile("out.ips"), VornicTest::PastTheEnd::Grow);
    // An empty optional means that the reader could not make sense of the patch; looking at it
    // first keeps the next line from dereferencing nothing.
    QVERIFY2(viaPatch, "the patch does not read as IPS");
    QVERIFY(*viaPatch == rom);
}

// Three tries at one existing output file: a value out of range, a success, and a folder that
// cannot be written to. The first and third must leave the old bytes whole, and the second must
// leave none of them.
void TestVornicPatch::ipsOutputIsReplacedWholeOrNotAtAll()
{
    WorkingDirectory dir;
    const QByteArray old(1000, 'x');
    writeFile("out.ips", old);

    // 256 is one above this entry's maximum, so the command line is refused before the output file
    // is touched.
    const ToolOutcome refused = runTool({"ips", "-o", "out.ips", "physics:2", "256"});
    QCOMPARE(refused.status, 2);
    QCOMPARE(*readFile("out.ips"), old);

    // Shorter than the file it replaces: nothing of the old one may be left at its end.
    const ToolOutcome replaced = runTool({"ips", "-o", "out.ips", "physics:2", "200"});
    QVERIFY2(replaced.status == 0, qPrintable(replaced.err));
    // Five bytes of "PATCH", a record of three for the offset, two for the length and one for the
    // value, then three of "EOF": 14 in place of the old 1000.
    QCOMPARE(*readFile("out.ips"), QByteArray("PATCH\x3F\xBA\x14\x00\x01\xC8"
                                              "EOF",
                                              14));
    QCOMPARE(everythingUnder(dir.path()), QStringList{"out.ips"});

    // Root may write into a read-only folder: the rest runs as an unprivileged user.
    if (VornicTest::runningAsRoot() && !testsWindowsProgram()) {
        // Hands this test function, by name, to a run without root's rights, and turns what that
        // run reports into this one's result. There the condition above is false, so the run goes
        // on to the part with the read-only folder.
        const QString failure = VornicTest::failureAsUnprivilegedUser(
            "ipsOutputIsReplacedWholeOrNotAtAll", VornicTest::toolCommand().first());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
#ifdef Q_OS_UNIX
    // Root gets here only with the Windows program, for which the branch above is passed over. The
    // permissions set below would not hold root back, so the check would prove nothing.
    if (geteuid() == 0)
        QSKIP("Wine's prefix belongs to root, so the program under Wine runs as root; the "
              "Linux program's run covers the read-only folder as an unprivileged user");
#endif
    writeFile("out.ips", old);
    const QFile::Permissions permissions = QFile::permissions(dir.path());
    // Without the write permission no name can be created in the folder, though out.ips itself
    // stays writable. Execute stays on because the files inside could not be reached without it.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    // Runs however the function ends, a failed check included, and before dir is destroyed, since
    // locals go in reverse order. The folder is therefore writable again when the time comes to
    // clear it away.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(dir.path(), permissions); });
    const ToolOutcome unwritable = runTool({"ips", "-o", "out.ips", "physics:2", "7"});
    QCOMPARE(unwritable.status, 1);
    const QString denied = testsWindowsProgram() ? "Access denied" : "Permission denied";
    QVERIFY2(unwritable.err.contains("Cannot write out.ips: " + denied),
             qPrintable(unwritable.err));
    QCOMPARE(*readFile("out.ips"), old);
}

// Windows hands a program its arguments in a code page that cannot spell every name; the
// names must still reach the files whole.
void TestVornicPatch::takesNamesBeyondAscii()
{
    WorkingDirectory dir;
    // Latin, Greek and Japanese letters in one name, with a space as well, so that a program which
    // takes its arguments through a narrower character set loses some of them. The file names
    // below sit in this folder, which puts each path to the test.
    const QString folder = QString::fromUtf8("ROMs \u00C4pfel \u03A9mega \u65E5\u672C");
    QVERIFY(QDir().mkdir(folder));
    const QString rom = folder + "/file.bin";
    writeFile(rom, blankRom());

    const ToolOutcome applied = runTool({"apply", "--rom", rom, "physics:2", "9"});
    QVERIFY2(applied.status == 0, qPrintable(applied.err));
    QCOMPARE(linesOf(applied.out).last(), "Applied 1 write to " + rom + ".");
    QVERIFY(*readFile(rom) == patched(blankRom(), "3FBA14=09"));

    const QString ips = folder + "/\u00DCber.ips";
    const ToolOutcome written = runTool({"ips", "-o", ips, "--rom", rom, "physics:2", "9"});
    QVERIFY2(written.status == 0, qPrintable(written.err));
    QCOMPARE(linesOf(written.out).last(), "Wrote 1 record to " + ips + ".");
    // The ROM already holds 09 at 0x3FBA14 from the apply above, and the patch carries the record
    // all the same.
    QCOMPARE(*readFile(ips), QByteArray("PATCH\x3F\xBA\x14\x00\x01\x09"
                                        "EOF",
                                        14));

    const ToolOutcome missing =
        runTool({"apply", "--rom", folder + "/missing.bin", "physics:2", "9"});
    QCOMPARE(missing.status, 1);
    // The failure is checked as well because its message must spell the folder's name whole, not
    // just open the right file.
    QVERIFY2(
        missing.err.contains("Cannot write " + pathAsTheToolNamesIt(QDir::currentPath() + '/' +
                                                                    folder + "/missing.bin: ")),
        qPrintable(missing.err));
    // The folder sorts before the paths inside it, and file.bin before the capital U with dots. A
    // name garbled on the way would turn up here as an extra entry, as would a missing.bin created
    // by the refused command.
    QCOMPARE(everythingUnder(dir.path()), (QStringList{folder, rom, ips}));
}

// Status 2 goes with a command line that is wrong in itself, status 1 with one that is sound but
// fails on the files it finds. The message column holds a part of the line, not the whole of it.
void TestVornicPatch::refusesBadInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    // What stands in the working directory: "rom" a blank ROM as file.bin, "none" nothing,
    // "small" a 1 MiB file.bin, "short" a file.bin that holds the first entry but not the
    // third, "folder" a folder named file.bin, "out-folder" a blank ROM and a folder out.ips.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // Rows made by this and by the helper after it have a good ROM at hand, so what is refused is
    // the command line and nothing else.
    const auto usage = [](const char* name, const QStringList& arguments, const char* message) {
        QTest::newRow(name) << arguments << "rom" << 2 << message;
    };
    const auto value = [](const char* name, const char* entry, const char* text,
                          const char* message) {
        QTest::newRow(name) << QStringList{"apply", entry, text} << "rom" << 2 << message;
    };
    usage("no arguments", {},
          "No command given: use list, show, info, apply, apply-ips, apply-bps, ips, bps, diff, "
          "recover or help");
    usage("unknown command", {"patch", "characters:0", "1"},
          "Unknown command \"patch\": use list, show, info, apply, apply-ips, apply-bps, ips, bps, "
          "diff, recover or help");
    usage("a mistyped command", {"aply", "characters:0", "1"},
          "Unknown command \"aply\": did you mean \"apply\"?");
    usage("help about no command", {"help", "patch"}, "Unknown command \"patch\"");
    usage("help about two commands", {"help", "apply", "ips"},
          "The help command takes one command at most, but was given \"ips\"");
    usage("apply with no pairs", {"apply"},
          "The apply command needs at least one ENTRY VALUE pair");
    usage("missing value", {"apply", "characters:0"}, "Missing value for entry \"characters:0\"");
    usage("missing value after a pair", {"apply", "characters:0", "1", "physics:2"},
          "Missing value for entry \"physics:2\"");
    // What names are forgiven and what is suggested is tested on its own; here, that the
    // answer reaches the user.
    usage("past the end of a list", {"apply", "characters:6", "1"},
          "Unknown entry \"characters:6\": the characters list has characters:0 to "
          "characters:5");
    usage("no such list", {"apply", "sounds:0", "1"},
          "Unknown entry \"sounds:0\": use characters:N, physics:N or an item text");
    usage("a misspelt item text", {"apply", "Brom Invincibility", "1"},
          "Unknown entry \"Brom Invincibility\": did you mean \"Brom Invinsibelity\"?");
    value("a word", "characters:0", "many",
          "The value for Lives (Start With) (characters:0) must be a whole number from 0 to "
          "65535, not \"many\"");
    value("empty value", "characters:0", "", "from 0 to 65535, not \"\"");
    value("negative value", "characters:0", "-1", "from 0 to 65535, not \"-1\"");
    value("plus sign", "characters:0", "+5", "not \"+5\"");
    value("fraction", "characters:0", "1.5", "not \"1.5\"");
    value("hexadecimal without digits", "characters:0", "0x", "not \"0x\"");
    value("$ alone", "characters:0", "$", "not \"$\"");
    value("a letter past F", "characters:0", "0x1G", "not \"0x1G\"");
    value("a sign after $", "characters:0", "$-1", "not \"$-1\"");
    // 0x100 is 256, one above the maximum. The message quotes the text as typed and gives the
    // limit in both notations, 255 and 0xFF.
    value("hexadecimal above an entry's maximum", "Banana Counter", "0x100",
          "from 0 to 255, not \"0x100\" (or in hexadecimal after 0x or $, up to 0xFF)");
    value("leading space", "characters:0", " 5", "not \" 5\"");
    value("digits then letters", "characters:0", "12abc", "not \"12abc\"");
    value("above 65535", "Lives (Start With)", "65536", "from 0 to 65535, not \"65536\"");
    // Larger than an unsigned 64-bit number can hold, so a conversion that wrapped round or gave
    // up with 0 would let it through or report another value.
    value("beyond 64 bits", "characters:0", "99999999999999999999", "from 0 to 65535");
    value("above an entry's maximum", "Baddy Hit Counter", "101", "from 0 to 100, not \"101\"");
    value("on/off takes 0 or 1", "Brom Invinsibelity", "2", "from 0 to 1, not \"2\"");
    value("above 255", "Banana Counter", "256", "from 0 to 255, not \"256\"");
    // The first pair is fine and could have been written before the second was read. The unchanged
    // ROM checked after the run shows that all pairs are judged before the first write.
    usage("a bad second pair keeps the first out",
          {"apply", "characters:0", "5", "physics:2", "256"},
          "The value for Animal Jump Height (physics:2) must be a whole number from 0 to 255");
    usage("unknown option", {"apply", "--force", "characters:0", "1"},
          "The apply command has no option \"--force\"");
    // The option exists, but a value attached to it makes it unknown: ignoring the "=yes" would
    // also mean accepting "=no" as a dry run.
    usage("--dry-run takes no value", {"apply", "--dry-run=yes", "characters:0", "1"},
          "The apply command has no option \"--dry-run=yes\"");
    usage("--dry-run is for apply", {"ips", "-o", "out.ips", "--dry-run", "characters:0", "1"},
          "The ips command has no option \"--dry-run\"");
    usage("-o is not for show", {"show", "-o", "out.ips", "characters:0"},
          "The show command has no option \"-o\"");
    usage("--rom without a path", {"apply", "characters:0", "1", "--rom"},
          "The option --rom needs a path");
    usage("--rom with an empty path", {"apply", "--rom=", "characters:0", "1"},
          "The option --rom needs a path, not an empty one");
    usage("--rom twice", {"apply", "--rom", "a.bin", "--rom", "b.bin", "characters:0", "1"},
          "The option --rom is given more than once");
    usage("list with arguments", {"list", "characters:0"}, "The list command takes no arguments");
    usage("ips without -o", {"ips", "characters:0", "1"},
          "The ips command needs the patch file to write: -o OUT.ips");
    usage("bps without -o", {"bps", "characters:0", "1"},
          "The bps command needs the patch file to write: -o OUT.bps");
    usage("--dry-run is not for bps", {"bps", "-o", "out.bps", "--dry-run", "characters:0", "1"},
          "The bps command has no option \"--dry-run\"");
    usage("-o without a path", {"ips", "characters:0", "1", "-o"}, "The option -o needs a path");
    usage("ips with an unknown entry", {"ips", "-o", "out.ips", "characters:9", "1"},
          "Unknown entry \"characters:9\"");
    usage("ips with a value out of range", {"ips", "-o", "out.ips", "physics:2", "300"},
          "from 0 to 255, not \"300\"");

    const QString notFound = fileNotFoundText();
    QTest::newRow("no ROM") << QStringList{"apply", "characters:0", "1"} << "none" << 1
                            << "Cannot write $DIR/file.bin: " + notFound + ". Nothing was written.";
    // A good file.bin lies in the folder, so the row also shows that the tool does not turn to the
    // default ROM when the one named is missing.
    QTest::newRow("--rom names a missing file")
        << QStringList{"apply", "--rom", "missing.bin", "characters:0", "1"} << "rom" << 1
        << "Cannot write $DIR/missing.bin: " + notFound + ".";
    QTest::newRow("ROM too small") << QStringList{"apply", "physics:1", "1"} << "small" << 1
                                   << "file.bin is smaller than the patch needs";
    // The file ends at 0x390000: the first entry's byte at 0x3882B8 fits, the second's at 0x3FA2A0
    // does not. The first must stay unwritten too, or half of the command would have landed.
    QTest::newRow("ROM too small for a later entry")
        << QStringList{"apply", "characters:0", "5", "characters:3", "1"} << "short" << 1
        << "file.bin is smaller than the patch needs";
    // The small file has 0x100000 bytes and the entry writes at 0x3882B8. A dry run has to fail
    // here as the real one would.
    QTest::newRow("dry run on a ROM too small")
        << QStringList{"apply", "--dry-run", "characters:0", "5"} << "small" << 1
        << "file.bin is smaller than the patch needs";
    QTest::newRow("ROM is a folder") << QStringList{"apply", "characters:0", "1"} << "folder" << 1
                                     << "Cannot write $DIR/file.bin: Is a directory.";
    // Windows' words say only "File not found": the folder that is missing follows.
    const QString missingFolder =
        testsWindowsProgram() ? ": the folder $DIR/missing does not exist" : QString();
    QTest::newRow("ips into a missing folder")
        << QStringList{"ips", "-o", "missing/out.ips", "characters:0", "1"} << "rom" << 1
        << "Cannot write missing/out.ips: " + notFound + missingFolder + ". Nothing was written.";
    // out.ips is already there as a folder, so nothing can take its place; the folder must survive
    // the refusal.
    QTest::newRow("ips onto a folder")
        << QStringList{"ips", "-o", "out.ips", "characters:0", "1"} << "out-folder" << 1
        << "Cannot write out.ips: it is not a regular file. Nothing was written.";
    // bps reads the whole ROM, and only reads it.
    QTest::newRow("bps with no ROM")
        << QStringList{"bps", "-o", "out.bps", "characters:0", "1"} << "none" << 1
        << "Cannot read $DIR/file.bin: " + notFound + ". out.bps was not written.";
    QTest::newRow("bps from a folder")
        << QStringList{"bps", "-o", "out.bps", "characters:0", "1"} << "folder" << 1
        << "Cannot read $DIR/file.bin: It is a directory. out.bps was not written.";
    // 1048576 is 1 MiB. The message names 0x3FB925, the higher of the two offsets that the entry
    // writes, although it is the first in the entry's own order.
    QTest::newRow("bps from a ROM too small")
        << QStringList{"bps", "-o", "out.bps", "physics:1", "1"} << "small" << 1
        << "Cannot make a patch for $DIR/file.bin: The file has 1048576 bytes, but the patch "
           "writes up to 0x3FB925. It is smaller than the patch needs and may not be the right "
           "ROM image. out.bps was not written.";
}

// Whatever the reason for the refusal, the same must hold: no standard output, a single line on
// standard error, and a folder with the same names and the same ROM bytes as before.
void TestVornicPatch::refusesBadInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, setup);
    QFETCH(int, status);
    QFETCH(QString, message);
    WorkingDirectory dir;
    // Stays empty for "none" and "folder". That emptiness is the sign used below to write no ROM
    // and, after the run, to compare none.
    QByteArray rom;
    if (setup == "rom" || setup == "out-folder")
        rom = blankRom();
    else if (setup == "small")
        rom = QByteArray(1024 * 1024, '\x33');
    else if (setup == "short")
        rom = QByteArray(0x390000, '\x33'); // past 0x3882B8, short of 0x3FA2A0
    if (!rom.isEmpty())
        writeFile("file.bin", rom);
    if (setup == "folder")
        QVERIFY(QDir().mkdir("file.bin"));
    if (setup == "out-folder")
        QVERIFY(QDir().mkdir("out.ips"));
    // Taken after the setup is complete, so the folders made for a row count as present and just
    // what the tool adds or removes shows up.
    const QStringList before = everythingUnder(dir.path());

    const ToolOutcome outcome = runTool(arguments);

    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.out, QString());
    // One newline, and that at the very end, means one line: a script can show or log it as it is,
    // and no usage text may follow it.
    QVERIFY2(outcome.err.startsWith("vornic-patch: ") && outcome.err.count('\n') == 1 &&
                 outcome.err.endsWith('\n'),
             qPrintable(outcome.err));
    // A message about the ROM names it with its folder: "$DIR/" stands for the working one.
    message.replace("$DIR/", pathAsTheToolNamesIt(QDir::currentPath() + '/'));
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    QCOMPARE(everythingUnder(dir.path()), before);
    if (!rom.isEmpty())
        QVERIFY(*readFile("file.bin") == rom);
}

void TestVornicPatch::listShowsEveryEntry_data()
{
    QTest::addColumn<QString>("entry"); // its line: name and item text
    QTest::addColumn<QStringList>("details");

    // Expected just for the entries whose value may need a second byte. Those with a maximum of
    // 255 or less have no such line, and neither has one that writes fixed bytes.
    const QString rule = "(one byte; two, low byte first, when the value is above 255)";
    QTest::newRow("characters:0") << "characters:0 Lives (Start With)"
                                  << QStringList{"values 0 to 65535",
                                                 "writes the value at 0x3882B8", rule};
    QTest::newRow("characters:1") << "characters:1 Baddy Hit Counter"
                                  << QStringList{"values 0 to 100", "writes the value at 0x3FFA70"};
    QTest::newRow("characters:2") << "characters:2 Banana Counter"
                                  << QStringList{
                                         "values 0 to 255",
                                         "writes the value at 0xA362, the value + 1 at 0xA36B"};
    QTest::newRow("characters:3") << "characters:3 Brom Invinsibelity"
                                  << QStringList{"values 0 to 1: 1 = on, anything else = off",
                                                 "on 0x60 at 0x3FA2A0", "off 0xA4 at 0x3FA2A0"};
    QTest::newRow("characters:4")
        << "characters:4 Kill Enemies on Contact"
        << QStringList{"values 0 to 1: 1 = on, anything else = off",
                       "on 0x82 at 0x3FC746, 0x82 at 0x3FD320, 0x00 at 0x3FA79B, 0xEA at 0x3686A2",
                       "off nothing"};
    // The range goes to 65535 although 1 alone means on: this entry has no maximum of its own,
    // unlike the other on/off entries, which stop at 1.
    QTest::newRow("characters:5") << "characters:5 Keep Animals After completing levels."
                                  << QStringList{"values 0 to 65535: 1 = on, anything else = off",
                                                 "on 0x60 at 0x8394, 0x65 at 0x3883CB",
                                                 "off nothing"};
    QTest::newRow("physics:0") << "physics:0 Brom (Jump Height)"
                               << QStringList{"values 0 to 65535",
                                              "writes the value at 0xA362, the value at 0x3FB964",
                                              rule};
    // The bytes are the same for each value from 0 to 100, so the line says what is written and
    // speaks of no value.
    QTest::newRow("physics:1") << "physics:1 Brom Jump Multiple Times in mid air."
                               << QStringList{"values 0 to 100",
                                              "writes 0x29 at 0x3FB925, 0x80 at 0x3FB924"};
    QTest::newRow("physics:2") << "physics:2 Animal Jump Height"
                               << QStringList{"values 0 to 255",
                                              "writes the value's low byte at 0x3FBA14"};
}

// Looks for the entry's own line, makes sure that it occurs once, and then collects the deeper
// lines under it. The list is read from the tool anew for each row, and no ROM is needed for it.
void TestVornicPatch::listShowsEveryEntry()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, details);

    const ToolOutcome outcome = runTool({"list"});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QString());

    const QStringList lines = outcome.out.split('\n');
    QCOMPARE(lines.first(), "Characters");
    QVERIFY(lines.contains("Physics"));
    // -1 stands for not found yet. It is what lets the loop notice a second match and the check
    // after the loop notice that there was none.
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // An entry's line is indented by two spaces and no more, which tells it from its details.
        // simplified() reduces the padding between name and text to one space, so the width of the
        // columns may change freely.
        if (lines[i].startsWith("  ") && lines[i][2] != ' ' && lines[i].simplified() == entry) {
            QVERIFY2(at < 0, "the entry is listed twice");
            at = i + 1;
        }
    }
    QVERIFY2(at >= 0, "the entry is not listed");
    // The entry's details are the lines under it that are indented further.
    QStringList shown;
    // Stops at the first line with less indentation, be it the next entry, a blank line or a
    // heading, and the bound covers the last entry of the output. A detail too many or too few
    // therefore fails the comparison.
    while (at < lines.size() && lines[at].startsWith("      "))
        shown << lines[at++].simplified();
    QCOMPARE(shown, details);
}

// Rows that print the same text as another command line leave the first line empty, since the
// comparison of the two outputs already covers it. Parts with a line break in them also fix where
// the help text wraps.
void TestVornicPatch::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("sameAs"); // a command line that prints the same
    QTest::addColumn<QString>("firstLine");  // the first line printed; empty: not checked
    QTest::addColumn<QStringList>("parts");  // what the text holds besides

    // VORNIC_VERSION is a string literal set by the build and joined to the one before it, so the
    // expected text follows the version without an edit here.
    const QString version = QStringLiteral("vornic-patch " VORNIC_VERSION);
    QTest::newRow("--version") << QStringList{"--version"} << QStringList{} << version
                               << QStringList{};
    QTest::newRow("--version after a command")
        << QStringList{"apply", "--version"} << QStringList{"--version"} << version
        << QStringList{};
    QTest::newRow("--help") << QStringList{"--help"} << QStringList{}
                            << "Usage: vornic-patch list [--names]"
                            << QStringList{"apply [--rom PATH] [--dry-run] ENTRY VALUE\n"
                                           "                          [ENTRY VALUE ...]",
                                           "ips -o OUT.ips [--rom PATH] ENTRY VALUE",
                                           "bps -o OUT.bps [--rom PATH] [--metadata TEXT|@FILE]",
                                           "info PATCH [--rom PATH]",
                                           "diff ORIGINAL MODIFIED -o OUT.ips|OUT.bps|OUT.ups",
                                           "help [COMMAND]",
                                           "Exit status"};
    QTest::newRow("-h") << QStringList{"-h"} << QStringList{"--help"} << "" << QStringList{};
    QTest::newRow("help") << QStringList{"help"} << QStringList{"--help"} << "" << QStringList{};
    QTest::newRow("help help") << QStringList{"help", "help"} << QStringList{"--help"} << ""
                               << QStringList{};
    QTest::newRow("help list") << QStringList{"help", "list"} << QStringList{"list", "--help"}
                               << "Usage: vornic-patch list [--names]"
                               << QStringList{"--names", "Exit status"};
    QTest::newRow("help apply") << QStringList{"help", "apply"} << QStringList{"apply", "--help"}
                                << "Usage: vornic-patch apply [--rom PATH] [--dry-run] ENTRY VALUE"
                                << QStringList{"--dry-run", "a final\nperiod", "Exit status"};
    QTest::newRow("help info") << QStringList{"help", "info"} << QStringList{"info", "--help"}
                               << "Usage: vornic-patch info PATCH [--rom PATH]"
                               << QStringList{"source", "target", "CRC32", "Exit status"};
    QTest::newRow("help diff")
        << QStringList{"help", "diff"} << QStringList{"diff", "-h"}
        << "Usage: vornic-patch diff ORIGINAL MODIFIED -o OUT.ips|OUT.bps|OUT.ups"
        << QStringList{"--format ips|bps|ups", "--metadata TEXT|@FILE", "65,535", "0x1000000",
                       "Exit status"};
    QTest::newRow("help ips") << QStringList{"help", "ips"} << QStringList{"ips", "-h"}
                              << "Usage: vornic-patch ips -o OUT.ips [--rom PATH] ENTRY VALUE "
                                 "[ENTRY VALUE ...]"
                              << QStringList{"0x454F46", "0x454F45", "0x1000000", "Exit status"};
    QTest::newRow("help bps") << QStringList{"help", "bps"} << QStringList{"bps", "--help"}
                              << "Usage: vornic-patch bps -o OUT.bps [--rom PATH] [--metadata "
                                 "TEXT|@FILE]"
                              << QStringList{"CRC32", "never changed", "--metadata TEXT|@FILE",
                                             "Exit status"};
    // Asking for help wins over the unknown option and the unknown entry before it. Someone who
    // got the line wrong gets the help for the command and status 0, not a refusal.
    QTest::newRow("--help on a line that is wrong otherwise")
        << QStringList{"apply", "--force", "characters:99", "--help"}
        << QStringList{"help", "apply"} << "" << QStringList{};
}

// Runs the tool once, and a second time where the row names an equivalent command line; then the
// two outputs must be the same to the last character. Help goes to standard output with status 0,
// as it was asked for.
void TestVornicPatch::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, sameAs);
    QFETCH(QString, firstLine);
    QFETCH(QStringList, parts);

    const ToolOutcome outcome = runTool(arguments);

    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QString());
    QVERIFY(outcome.out.endsWith('\n'));
    // The other run must succeed as well, or two failures with the same empty output would count
    // as agreement.
    if (!sameAs.isEmpty()) {
        const ToolOutcome other = runTool(sameAs);
        QCOMPARE(other.status, 0);
        QCOMPARE(outcome.out, other.out);
    }
    if (!firstLine.isEmpty())
        QCOMPARE(outcome.out.section('\n', 0, 0), firstLine);
    for (const QString& part : parts)
        QVERIFY2(outcome.out.contains(part), qPrintable(part));
}

// Each command in the list gives a row under its own name, so a failure tells which help text is
// too wide. A new command has to be added here by hand to be checked.
void TestVornicPatch::helpFitsEightyColumns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("the whole help") << QStringList{"--help"};
    for (const char* command :
         {"list", "show", "info", "apply", "apply-ips", "ips", "bps", "diff", "recover"})
        QTest::newRow(command) << QStringList{"help", command};
}

// A terminal of 80 columns shows every line whole.
void TestVornicPatch::helpFitsEightyColumns()
{
    QFETCH(QStringList, arguments);

    const ToolOutcome outcome = runTool(arguments);

    QCOMPARE(outcome.status, 0);
    // A line of exactly 80 characters passes. The message puts the length before the line, so the
    // words to move can be seen at once.
    for (const QString& line : outcome.out.split('\n'))
        QVERIFY2(line.size() <= 80, qPrintable(QString::number(line.size()) + ": " + line));
}

// Makes the main() for TestVornicPatch without a GUI, enough for a test that starts processes and
// reads files.
QTEST_GUILESS_MAIN(TestVornicPatch)
#include "tst_cli_vornic_patch.moc"
