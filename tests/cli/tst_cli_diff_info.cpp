// `vornic-patch diff` and `vornic-patch info`, run as a process: patches made from two ROM
// images and applied back onto the first, each refusal with its status and words, and what
// info tells of each kind of patch.
#include "formats/bps_decoder.h"
#include "formats/ups_patch.h"
#include "tests/support/bps_bytes.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/cli_runner.h"
#include "tests/support/ips_reader.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

#include <QDir>

#include <tuple>

#include <unistd.h>

using VornicTest::changedAt;
using VornicTest::crcText;
using VornicTest::readFile;
using VornicTest::runTool;
using VornicTest::ToolOutcome;
using VornicTest::varied;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// A ROM image with changes of each shape: single bytes, a long run, a stretch longer than
// one IPS record.
QByteArray modifiedOf(const QByteArray& original)
{
    // The stretches must lie inside the image: the last one ends at 0x10000 + 70000 = 0x21170, so
    // an original shorter than that would not give the shape wanted here. The caller passes
    // 0x30000 bytes.
    QByteArray modified = changedAt(original, 0x10, "\x2C\x01");
    modified = changedAt(modified, 0x2000, QByteArray(300, '\0'));
    // An IPS record counts its bytes in 16 bits, at most 65535, so 70000 bytes in a row need more
    // than one record.
    QByteArray long_ = original.mid(0x10000, 70000);
    // Inverting makes every byte of the stretch differ from the original, so a patch has no equal
    // byte here at which to break off.
    for (char& byte : long_)
        byte = char(~byte);
    return changedAt(modified, 0x10000, long_);
}

} // namespace

// Qt Test runs each slot ending in _data first and then its partner once for each row, matching
// them by name, so a slot and its _data function must be renamed together. Each test makes a
// WorkingDirectory of its own before it writes files by relative name, so no row depends on what
// another left behind.
class TestCliDiffInfo final : public QObject
{
    Q_OBJECT

private slots:
    void diffGivesTheModifiedImage_data();
    void diffGivesTheModifiedImage();
    void diffRefuses_data();
    void diffRefuses();
    void metadataFileIsNotThePatch_data();
    void metadataFileIsNotThePatch();
    void upsRefusalsLeaveTheRom_data();
    void upsRefusalsLeaveTheRom();
    void infoTellsThePatch_data();
    void infoTellsThePatch();
    void infoReadsStandardInput_data();
    void infoReadsStandardInput();
};

// The rows vary two things: how the format is chosen (the name's ending, or --format, which wins
// over the name) and how the sizes compare. The test reads the patch's kind from its content, so a
// row needs no column for it.
void TestCliDiffInfo::diffGivesTheModifiedImage_data()
{
    QTest::addColumn<QStringList>("options"); // -o and --format as given
    QTest::addColumn<QString>("output");      // "-": the patch comes on standard output
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("modified");

    // 0x30000 bytes leave room past the last change, which ends at 0x21170, and stay within the
    // 24-bit offsets of IPS.
    const QByteArray rom = varied(0x30000);
    const QByteArray modified = modifiedOf(rom);
    QTest::newRow("ips, from the name")
        << QStringList{"-o", "out.ips"} << "out.ips" << rom << modified;
    QTest::newRow("bps, from the name in capitals")
        << QStringList{"-o", "OUT.BPS"} << "OUT.BPS" << rom << modified;
    QTest::newRow("bps, by --format")
        << QStringList{"-o", "out.patch", "--format", "bps"} << "out.patch" << rom << modified;
    // The name ends in .bps but --format=ips decides, so the name alone does not tell how the
    // patch is to be checked.
    QTest::newRow("ips, by --format over the name")
        << QStringList{"--format=ips", "-o", "out.bps"} << "out.bps" << rom << modified;
    // Both images are the same: diff must still succeed and write a patch, and applying that patch
    // must leave the image as it is.
    QTest::newRow("ips, nothing changed")
        << QStringList{"-o", "out.ips"} << "out.ips" << rom << rom;
    QTest::newRow("ips, longer") << QStringList{"-o", "out.ips"} << "out.ips" << rom
                                 << modified + varied(1000);
    // Cutting at 0x20000 falls inside the inverted stretch, 0x10000 to 0x2116F, so the modified
    // image ends in the middle of a change.
    QTest::newRow("ips, shorter") << QStringList{"-o", "out.ips"} << "out.ips" << rom
                                  << modified.left(0x20000);
    QTest::newRow("bps, longer") << QStringList{"-o", "out.bps"} << "out.bps" << rom
                                 << modified + varied(1000);
    QTest::newRow("bps, shorter") << QStringList{"-o", "out.bps"} << "out.bps" << rom
                                  << modified.left(0x20000);
    QTest::newRow("bps, with metadata")
        << QStringList{"-o", "out.bps", "--metadata", "made by hand"} << "out.bps" << rom
        << modified;
    QTest::newRow("ups, from the name")
        << QStringList{"-o", "out.ups"} << "out.ups" << rom << modified;
    // With "-" there is no name to take a format from, so --format is needed. The value in
    // capitals must be accepted as well.
    QTest::newRow("ups, by --format, to standard output")
        << QStringList{"--format", "UPS", "-o", "-"} << "-" << rom << modified;
    QTest::newRow("ups, longer") << QStringList{"-o", "out.ups"} << "out.ups" << rom
                                 << modified + varied(1000);
    QTest::newRow("ups, shorter") << QStringList{"-o", "out.ups"} << "out.ups" << rom
                                  << modified.left(0x20000);
}

// Runs diff once, then proves the patch by using it: whatever bytes the format's encoder chose,
// rebuilding must give exactly the modified image. No patch bytes are compared, so an encoder may
// change how it lays out a patch without touching this test.
void TestCliDiffInfo::diffGivesTheModifiedImage()
{
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, modified);
    WorkingDirectory dir;
    writeFile("original.bin", original);
    writeFile("modified.bin", modified);

    const ToolOutcome outcome =
        runTool(QStringList{"diff", "original.bin", "modified.bin"} + options);

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    // Both images are only input to diff, so they must come out unchanged before the patch itself
    // is looked at.
    QCOMPARE(*readFile("original.bin"), original);
    QCOMPARE(*readFile("modified.bin"), modified);
    if (output == "-") {
        // The patch is taken from the raw bytes of standard output, not from the text in
        // outcome.out, and saved under a name, because the apply commands below read it from a
        // file. From here on, output names that file.
        writeFile("out.patch", outcome.outBytes);
        output = "out.patch";
    } else {
        QVERIFY2(outcome.out.startsWith("Wrote " + output + ": "), qPrintable(outcome.out));
    }
    const QByteArray patch = *readFile(output);
    // The kind is told by the first bytes, since the name may be out.patch, or out.bps for an IPS
    // patch.
    if (patch.startsWith("UPS1")) {
        // Applied by the program both ways: the original to the modified image and back, in
        // place where the sizes agree, else to a copy.
        const bool inPlace = original.size() == modified.size();
        // The original is copied first so that applying in place changes copy.bin, while
        // original.bin stays as the image to compare with.
        writeFile("copy.bin", original);
        // A patch that changes the size needs --output, since the program never makes a ROM longer
        // or shorter in place. upsRefusalsLeaveTheRom holds it to that.
        const QStringList forward = inPlace ? QStringList{} : QStringList{"--output", "made.bin"};
        const ToolOutcome there =
            runTool(QStringList{"apply-ips", output, "--rom", "copy.bin"} + forward);
        // apply-ips is given a UPS patch here and apply-bps is given the same one below: both
        // commands must go by the patch's content, not by the format in their own name.
        QVERIFY2(there.status == 0, qPrintable(there.err));
        QCOMPARE(*readFile(inPlace ? "copy.bin" : "made.bin"), modified);
        // In place, copy.bin has just become the modified image, so the way back starts from it
        // and must follow the first run. With differing sizes copy.bin still holds the original,
        // so modified.bin is the start instead.
        const QString from = inPlace ? "copy.bin" : "modified.bin";
        const QStringList back = inPlace ? QStringList{} : QStringList{"--output", "back.bin"};
        const ToolOutcome again = runTool(QStringList{"apply-bps", output, "--rom", from} + back);
        QVERIFY2(again.status == 0, qPrintable(again.err));
        QCOMPARE(*readFile(inPlace ? "copy.bin" : "back.bin"), original);
        // Only the way back may speak of taking the patch back. The forward run must not, or a
        // user could not tell which of the two files they now have.
        QVERIFY2(!there.out.contains("taken back"), qPrintable(there.out));
        QVERIFY2(again.out.startsWith(output + " is taken back: " + from +
                                      " has the file it was made to, and gets the one it was "
                                      "made from.\n"),
                 qPrintable(again.out));
    } else if (patch.startsWith("PATCH")) {
        // Read by the tests' own reader, and applied by the program itself: in place, or to a
        // copy where the size changes.
        QCOMPARE(VornicTest::applyIps(original, patch, VornicTest::PastTheEnd::Grow),
                 std::optional(modified));
        // The tests' own reader and the program check each other: a mistake shared by the
        // program's IPS writer and its IPS applying would pass the second check but not the first.
        writeFile("copy.bin", original);
        const bool resized = original.size() != modified.size();
        const ToolOutcome applied =
            runTool(QStringList{"apply-ips", output, "--rom", "copy.bin"} +
                    (resized ? QStringList{"--output", "new.bin"} : QStringList{}));
        QVERIFY2(applied.status == 0, qPrintable(applied.err));
        QCOMPARE(*readFile(resized ? "new.bin" : "copy.bin"), modified);
    } else {
        // Anything that is neither UPS nor IPS must be BPS. This also catches output of no known
        // format, which would otherwise reach the decoder.
        QVERIFY(patch.startsWith("BPS1"));
        // The patch is decoded in this process rather than by a second run of the tool, and the
        // source handed over is the original, whose size and CRC32 the patch records.
        const VornicEditor::BpsDecoding decoding =
            VornicEditor::decodeBps(VornicTest::toBytes(patch), VornicTest::toBytes(original));
        QVERIFY(decoding.ok());
        QCOMPARE(VornicTest::toQt(decoding.target), modified);
    }
}

// In these rows status 2 stands for a command line the tool will not carry out, and 1 for a file
// it could not read or write. The message column is only a part of the error, so words around it
// may change freely.
void TestCliDiffInfo::diffRefuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("a name of no format")
        << QStringList{"diff", "original.bin", "modified.bin", "-o", "out.patch"} << 2
        << "Cannot tell the patch's format from the name out.patch: end it in .ips, .bps or .ups, "
           "or give --format ips, bps or ups";
    QTest::newRow("standard output, no --format")
        << QStringList{"diff", "original.bin", "modified.bin", "-o", "-"} << 2
        << "Cannot tell the patch's format for standard output: give --format ips, bps or ups";
    // The name out.ips would settle the format by itself, but an unknown --format is still an
    // error and is not passed over in favour of the name.
    QTest::newRow("an unknown format")
        << QStringList{"diff",    "original.bin", "modified.bin", "-o",
                       "out.ips", "--format",     "xdelta"}
        << 2 << "The option --format takes ips, bps or ups, not \"xdelta\"";
    // --format is given so that the missing format is not what gets refused. Only the clash of the
    // output with an input image is left to object to.
    QTest::newRow("onto the modified image")
        << QStringList{"diff",         "original.bin", "modified.bin", "-o",
                       "modified.bin", "--format",     "ips"}
        << 2 << "-o modified.bin names the ROM image modified.bin, which a patch never replaces.";
    // Unlike the modified image above, this one ends as a failed write with status 1. The expected
    // text stops at the colon, so the reason that follows is left open.
    QTest::newRow("onto the original image")
        << QStringList{"diff", "original.bin", "modified.bin", "--format",
                       "bps",  "-o",           "original.bin"}
        << 1 << "Cannot write original.bin:";
    // The system's words for a missing file come from a helper, so the row does not fix their
    // wording.
    QTest::newRow("a missing image")
        << QStringList{"diff", "original.bin", "missing.bin", "-o", "out.bps"} << 1
        << "Cannot read missing.bin: " + VornicTest::fileNotFoundText() +
               ". out.bps was not written.";
    // Leaving out MODIFIED must be reported by count, as a usage error, before any file is opened
    // as if it were the second image.
    QTest::newRow("one image") << QStringList{"diff", "original.bin", "-o", "out.bps"} << 2
                               << "needs two ROM images, ORIGINAL and MODIFIED, but was given 1";
    QTest::newRow("no -o") << QStringList{"diff", "original.bin", "modified.bin"} << 2
                           << "needs the patch file to write: -o OUT.ips, -o OUT.bps or -o OUT.ups";
    // Metadata has a place in the BPS format but none in UPS, so the option is refused rather than
    // silently dropped.
    QTest::newRow("metadata for a UPS patch")
        << QStringList{"diff", "original.bin", "modified.bin", "-o", "out.ups", "--metadata", "x"}
        << 2
        << "--metadata goes into a BPS patch only, and out.ups is not one: leave it out, or "
           "write a .bps patch. out.ups was not written.";
    QTest::newRow("a metadata file that is missing")
        << QStringList{"diff",    "original.bin", "modified.bin", "-o",
                       "out.bps", "--metadata",   "@notes.txt"}
        << 1
        << "Cannot read the metadata file notes.txt: " + VornicTest::fileNotFoundText() +
               ". out.bps was not written.";
}

// --metadata @FILE where FILE is the patch being written, by any name that leads there: the
// patch would replace what its metadata is read from. Refused, the old file as it was.
void TestCliDiffInfo::metadataFileIsNotThePatch_data()
{
    QTest::addColumn<QStringList>("command"); // without -o and --metadata
    QTest::addColumn<QString>("metadata");    // the name after "@"

    // Two commands that write a BPS patch with metadata: diff from two images, and bps from a ROM
    // and an edit. Both have to make the same refusal, so each is crossed with every name below,
    // giving 2 x 5 = 10 rows.
    const QStringList commands[] = {
        {"diff", "original.bin", "modified.bin"},
        {"bps", "--rom", "original.bin", "characters:0", "1"},
    };
    for (const QStringList& command : commands) {
        // Five ways to the one file: its plain name, a relative path, an absolute path, a symbolic
        // link and a hard link. Comparing names as text would catch only the first. FULL is a
        // placeholder, since the absolute path is not known until the test has made its directory.
        for (const char* name : {"out.bps", "./out.bps", "FULL", "link.bps", "hard.bps"})
            QTest::addRow("%s, %s", qPrintable(command[0]), name) << command << QString(name);
    }
}

void TestCliDiffInfo::metadataFileIsNotThePatch()
{
    QFETCH(QStringList, command);
    QFETCH(QString, metadata);
    WorkingDirectory dir;
    const QByteArray original = varied(4096);
    writeFile("original.bin", original);
    writeFile("modified.bin", changedAt(original, 7, "x"));
    const QByteArray old = "an old patch";
    writeFile("out.bps", old);
    // The links are made after out.bps exists, because a hard link needs a file to point at. The
    // hard link is the hardest case: it has its own name and resolves to no other path, so only
    // the identity of the file shows that it is out.bps.
    QVERIFY(QFile::link("out.bps", "link.bps"));
    QCOMPARE(::link("out.bps", "hard.bps"), 0);
    // Replaced only now, when the working directory is in place, so that the absolute path leads
    // into it.
    if (metadata == "FULL")
        metadata = QDir::current().absoluteFilePath("out.bps");

    const ToolOutcome outcome =
        runTool(command + QStringList{"-o", "out.bps", "--metadata", "@" + metadata});

    QVERIFY2(outcome.status == 2, qPrintable(QString::number(outcome.status) + ": " + outcome.err));
    // The whole error is compared, not a part: the metadata file must be named as the user gave
    // it, and the patch by the name after -o.
    QCOMPARE(outcome.err, "vornic-patch: The metadata file " + metadata +
                              " is the patch out.bps itself; name another file. out.bps was not "
                              "written.\n");
    QCOMPARE(outcome.out, QString());
    // The old contents are the point of the test: a tool that opened out.bps for writing before
    // checking would have emptied it already.
    QCOMPARE(*readFile("out.bps"), old);
    QCOMPARE(*readFile("original.bin"), original);
}

// A UPS patch that the ROM is neither file of, or that would change its size in place, or is
// damaged: refused before a byte is written, the ROM as it was.
void TestCliDiffInfo::upsRefusalsLeaveTheRom_data()
{
    QTest::addColumn<QByteArray>("rom");
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // Both files of this patch have 4096 bytes and differ from offset 100 on, so applying it in
    // either direction keeps the size.
    const QByteArray original = varied(4096);
    const QByteArray modified = changedAt(original, 100, "changed");
    const QByteArray ups = VornicTest::toQt(
        VornicEditor::encodeUps(VornicTest::toBytes(original), VornicTest::toBytes(modified)));
    // Here the second file has 4096 + 4 = 4100 bytes, so the patch fits the original but changes
    // its size.
    const QByteArray longer = VornicTest::toQt(VornicEditor::encodeUps(
        VornicTest::toBytes(original), VornicTest::toBytes(modified + "more")));
    QByteArray damaged = ups;
    // Byte 8 comes after "UPS1" (4 bytes) and the two sizes (2 bytes each for 4096), so it is in
    // the first block of changes. The sizes still read as 4096 and only the checksum over the
    // patch shows the damage.
    damaged[8] = char(damaged[8] ^ 0x40);

    // One changed byte keeps the size right and the CRC32 wrong for both files. A UPS patch works
    // both ways, so the message has to name both checksums it would have accepted.
    QTest::newRow("another ROM of the size")
        << changedAt(original, 5, "x") << ups << QStringList{} << 1
        << "is for a ROM with the CRC32 " + crcText(original) + " or, taken back, " +
               crcText(modified) + ", but file.bin has the CRC32";
    // At 4097 bytes the size alone rules the ROM out, and the message speaks of sizes rather than
    // of checksums.
    QTest::newRow("a ROM of another size")
        << original + "x" << ups << QStringList{} << 1 << "is for a ROM of 4096 bytes, but";
    QTest::newRow("another size in place")
        << original << longer << QStringList{} << 2
        << "makes a ROM image of 4100 bytes from file.bin (4096 bytes), and a ROM image is never "
           "made longer or shorter in place";
    // With --output the new size would be fine. It is the undo patch that makes the tool refuse,
    // and new.bin must not be left behind either.
    QTest::newRow("another size with an undo patch")
        << original << longer << QStringList{"--output", "new.bin", "--undo-ips", "undo.ips"} << 2
        << "which an IPS undo patch cannot take back";
    QTest::newRow("damaged") << original << damaged << QStringList{} << 2
                             << "is damaged or cut short: it ends with the CRC32";
}

// The command line names no ROM, yet the expected messages speak of file.bin, so the name the ROM
// is written under here is part of the test.
void TestCliDiffInfo::upsRefusalsLeaveTheRom()
{
    QFETCH(QByteArray, rom);
    QFETCH(QByteArray, patch);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, message);
    WorkingDirectory dir;
    writeFile("file.bin", rom);
    writeFile("p.ups", patch);

    const ToolOutcome outcome = runTool(QStringList{"apply-ips", "p.ups"} + options);

    QCOMPARE(outcome.status, status);
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains("Nothing was written."), qPrintable(outcome.err));
    QCOMPARE(*readFile("file.bin"), rom);
    // Hidden entries are listed too, so a temporary file left behind by a refused run would show.
    // Names are sorted to give a fixed order, and the extra parentheses keep the macro from
    // splitting the list at its comma.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
             (QStringList{"file.bin", "p.ups"}));
}

// One body for all the refusals: the status, a part of the error, silence on standard output, and
// both images as they were.
void TestCliDiffInfo::diffRefuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    WorkingDirectory dir;
    const QByteArray original = varied(4096);
    writeFile("original.bin", original);
    writeFile("modified.bin", changedAt(original, 7, "x"));

    const ToolOutcome outcome = runTool(arguments);

    QVERIFY2(outcome.status == status,
             qPrintable(QString::number(outcome.status) + ": " + outcome.err));
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    QCOMPARE(outcome.out, QString());
    QCOMPARE(*readFile("original.bin"), original);
    QCOMPARE(*readFile("modified.bin"), changedAt(original, 7, "x"));
    // The rows ask for outputs under several names. These two must not exist after a refusal, not
    // even as an empty file.
    QVERIFY(!QFile::exists("out.ips") && !QFile::exists("out.bps"));
}

void TestCliDiffInfo::infoTellsThePatch_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QByteArray>("rom");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines"); // of standard output, or the error's words

    const QByteArray original = varied(4096);
    const QByteArray modified = changedAt(original, 0x100, "ab");
    // "BPS1", the sizes 4096 and 4096, no metadata, SourceRead 4096.
    const auto number = VornicTest::bpsNumber;
    // BPS numbers hold 7 bits a byte, low bits first, with 0x80 set on the last byte and one added
    // for each byte carried on. 4096 is 00 9F: 0 + 128 + 31 x 128. An action is (length - 1) << 2
    // plus its kind, 0 for SourceRead, so 4095 << 2 copies all 4096 bytes.
    QByteArray same = "BPS1" + number(4096) + number(4096) + number(0) + number(4095 << 2) +
                      VornicTest::littleEndian(VornicTest::crc32(original)) +
                      VornicTest::littleEndian(VornicTest::crc32(original));
    // The patch's own CRC32 covers everything before it, the two file checksums included, so it
    // has to be worked out and added last.
    same += VornicTest::littleEndian(VornicTest::crc32(same));
    QByteArray damaged = same;
    // Byte 5 is the second byte of the source size: 9F becomes 9E, which would read as 3968. The
    // stored CRC32 is not renewed, so the damage must be reported before that size is believed.
    damaged[5] = char(damaged[5] ^ 1);
    // Two records. The first writes 2 bytes at 0x100. The second has the length 0, which marks a
    // run: 0x20 times "Z" at 0xFE0, ending at 0xFE0 + 31 = 0xFFF. Together 34 bytes. The lengths
    // are given because of the zero bytes, and the literal is split before "ab" because the hex
    // escape would otherwise take those letters as digits.
    const QByteArray ips = "PATCH" +
                           QByteArray("\x00\x01\x00\x00\x02"
                                      "ab",
                                      7) +
                           QByteArray("\x00\x0F\xE0\x00\x00\x00\x20Z", 8) + "EOF";

    // The last byte written, 0xFFF, is the last byte of a 4096-byte ROM, so this is the exact edge
    // of fitting. The next row takes one byte away and falls on the other side.
    QTest::newRow("an IPS patch that fits")
        << ips << original << 0
        << QStringList{"p: an IPS patch", "  Records:  2 (1 is a run of one byte)",
                       "  Writes:   34 bytes, from 0x100 to 0xFFF",
                       "  Fits file.bin: yes: file.bin has 4096 bytes, and the patch writes up to "
                       "0xFFF"};
    QTest::newRow("an IPS patch one byte past the ROM's end")
        << ips << original.left(4095) << 0
        << QStringList{"p: an IPS patch", "  Records:  2 (1 is a run of one byte)",
                       "  Writes:   34 bytes, from 0x100 to 0xFFF",
                       "  Fits file.bin: only to a new file with --output: file.bin has 4095 "
                       "bytes, and the patch writes up to 0xFFF, making 4096 bytes"};
    QTest::newRow("an IPS patch past the ROM's end")
        << ips << original.left(4000) << 0
        << QStringList{"p: an IPS patch", "  Records:  2 (1 is a run of one byte)",
                       "  Writes:   34 bytes, from 0x100 to 0xFFF",
                       "  Fits file.bin: only to a new file with --output: file.bin has 4000 "
                       "bytes, and the patch writes up to 0xFFF, making 4096 bytes"};
    // Shared by the rows that use this patch. Source and target have the same CRC32 since it
    // copies the ROM unchanged. The patch's checksum is taken over all but its last 4 bytes, where
    // it is stored.
    const QStringList bpsLines{"p: a BPS patch",
                               "  Source:   4096 bytes, CRC32 " + crcText(original),
                               "  Target:   4096 bytes, CRC32 " + crcText(original),
                               "  Patch:    " + QString::number(same.size()) + " bytes, CRC32 " +
                                   crcText(same.left(same.size() - 4)) + ", which its bytes have"};
    QTest::newRow("a BPS patch for the ROM")
        << same << original << 0
        << bpsLines + QStringList{"  Fits file.bin: yes: file.bin has the source's size and CRC32"};
    // The size is right and only the CRC32 differs. Info still ends with status 0: not fitting is
    // an answer, not a failure.
    QTest::newRow("a BPS patch for another ROM")
        << same << modified << 0
        << bpsLines + QStringList{"  Fits file.bin: no: file.bin has 4096 bytes and the CRC32 " +
                                  crcText(modified)};
    // TargetRead of the modified image whole.
    QByteArray toModified = "BPS1" + number(4096) + number(4096) + number(0) +
                            number(4095 << 2 | 1) + modified +
                            VornicTest::littleEndian(VornicTest::crc32(original)) +
                            VornicTest::littleEndian(VornicTest::crc32(modified));
    toModified += VornicTest::littleEndian(VornicTest::crc32(toModified));
    // TargetRead is kind 1, and its 4096 bytes follow in the patch. The ROM here is the target
    // already, which must be told apart from a ROM the patch simply has nothing to do with.
    QTest::newRow("a BPS patch the ROM has in it already")
        << toModified << modified << 0
        << QStringList{"p: a BPS patch", "  Source:   4096 bytes, CRC32 " + crcText(original),
                       "  Target:   4096 bytes, CRC32 " + crcText(modified),
                       "  Patch:    " + QString::number(toModified.size()) + " bytes, CRC32 " +
                           crcText(toModified.left(toModified.size() - 4)) +
                           ", which its bytes have",
                       "  Fits file.bin: no, it is patched already: file.bin has the target's "
                       "size and CRC32"};
    // The smallest patch with a record: 5 + 3 + 2 + 1 + 3 = 14 bytes. It checks the singular "1
    // byte" and that offset 0 is shown as an address, not taken for nothing written.
    QTest::newRow("an IPS patch of one byte at offset 0")
        << QByteArray("PATCH\x00\x00\x00\x00\x01\x41"
                      "EOF",
                      14)
        << original << 0
        << QStringList{"p: an IPS patch", "  Records:  1", "  Writes:   1 byte, from 0x0 to 0x0",
                       "  Fits file.bin: yes: file.bin has 4096 bytes, and the patch writes up to "
                       "0x0"};
    // With no records there is no first or last offset, so the Writes line is left out altogether.
    QTest::newRow("an IPS patch of no records")
        << QByteArray("PATCHEOF") << original << 0
        << QStringList{"p: an IPS patch", "  Records:  0",
                       "  Fits file.bin: yes, it writes nothing"};
    // The same patch with metadata before its one action: text is shown as text, with its
    // control characters escaped; other bytes by their count.
    const auto withMetadata = [&](const QByteArray& metadata) {
        // The metadata's length comes before it as a BPS number, then its bytes as they are, then
        // the actions. It belongs to the bytes under the patch's CRC32.
        QByteArray patch = "BPS1" + number(4096) + number(4096) + number(quint64(metadata.size())) +
                           metadata + number(4095 << 2) +
                           VornicTest::littleEndian(VornicTest::crc32(original)) +
                           VornicTest::littleEndian(VornicTest::crc32(original));
        return patch + VornicTest::littleEndian(VornicTest::crc32(patch));
    };
    const auto metadataLines = [&](const QByteArray& patch, const QString& shown) {
        // Metadata changes neither file, so the first three lines are reused. The patch's size and
        // CRC32 do change and are worked out from the patch given.
        return QStringList{bpsLines[0],
                           bpsLines[1],
                           bpsLines[2],
                           "  Patch:    " + QString::number(patch.size()) + " bytes, CRC32 " +
                               crcText(patch.left(patch.size() - 4)) + ", which its bytes have",
                           "  Metadata: " + shown,
                           "  Fits file.bin: yes: file.bin has the source's size and CRC32"};
    };
    // The first entry spells out the tuple's type so that the bare braces after it can take it
    // too. C0 AF would decode to "/", 0x2F, in two bytes where one is enough, a form UTF-8
    // forbids, so it must be counted as bytes and not shown as text.
    for (const auto& [name, metadata, shown] :
         {std::tuple<const char*, QByteArray, QString>{"metadata as text", "abc", "\"abc\""},
          {"metadata as UTF-8 text", "Hack \xE2\x9C\x93\n", "\"Hack \u2713\\x0A\""},
          {"metadata that is not UTF-8", "\xFF\xFE\x80", "3 bytes, not UTF-8 text"},
          {"metadata of an overlong form", "\xC0\xAF", "2 bytes, not UTF-8 text"}})
        QTest::newRow(name) << withMetadata(metadata) << original << 0
                            << metadataLines(withMetadata(metadata), shown);
    // Fits only where apply takes the patch in place: not where it refuses the actions or the
    // size, which the header alone does not tell.
    QByteArray wrongTarget = "BPS1" + number(4096) + number(4096) + number(0) + number(4095 << 2) +
                             VornicTest::littleEndian(VornicTest::crc32(original)) +
                             VornicTest::littleEndian(VornicTest::crc32(modified));
    wrongTarget += VornicTest::littleEndian(VornicTest::crc32(wrongTarget));
    // The source matches and the patch's own checksum is right, but copying the source gives the
    // original while the footer declares the modified image. Only building the target brings that
    // out.
    QTest::newRow("a BPS patch that builds another target than it declares")
        << wrongTarget << original << 0
        << QStringList{"p: a BPS patch", "  Source:   4096 bytes, CRC32 " + crcText(original),
                       "  Target:   4096 bytes, CRC32 " + crcText(modified),
                       "  Patch:    " + QString::number(wrongTarget.size()) + " bytes, CRC32 " +
                           crcText(wrongTarget.left(wrongTarget.size() - 4)) +
                           ", which its bytes have",
                       "  Fits file.bin: no: file.bin has the source's size and CRC32, but the "
                       "patch makes a file with the CRC32 " +
                           crcText(original) + " instead of the " + crcText(modified) +
                           " it declares: the patch is wrong"};
    const QByteArray longer = original + "z";
    // Two actions: SourceRead of 4096 bytes, then TargetRead of one byte, 0 << 2 | 1 = 1, followed
    // by its "z". The target has 4097 bytes.
    QByteArray grows = "BPS1" + number(4096) + number(4097) + number(0) + number(4095 << 2) +
                       number(0 << 2 | 1) + "z" +
                       VornicTest::littleEndian(VornicTest::crc32(original)) +
                       VornicTest::littleEndian(VornicTest::crc32(longer));
    grows += VornicTest::littleEndian(VornicTest::crc32(grows));
    QTest::newRow("a BPS patch that makes the ROM longer")
        << grows << original << 0
        << QStringList{"p: a BPS patch", "  Source:   4096 bytes, CRC32 " + crcText(original),
                       "  Target:   4097 bytes, CRC32 " + crcText(longer),
                       "  Patch:    " + QString::number(grows.size()) + " bytes, CRC32 " +
                           crcText(grows.left(grows.size() - 4)) + ", which its bytes have",
                       "  Fits file.bin: only to a new file with --output: file.bin has the "
                       "source's size and CRC32, and the patch makes 4097 bytes"};
    // Three bytes after "EOF" give the size to cut to, 0x000800 = 2048. The writes end at 0x101,
    // well inside that, so it is the cut alone that rules out applying in place.
    QTest::newRow("an IPS patch that cuts the ROM")
        << "PATCH" +
               QByteArray("\x00\x01\x00\x00\x02"
                          "ab",
                          7) +
               "EOF" + QByteArray("\x00\x08\x00", 3)
        << original << 0
        << QStringList{"p: an IPS patch", "  Records:  1",
                       "  Writes:   2 bytes, from 0x100 to 0x101", "  Cuts to:  2048 bytes",
                       "  Fits file.bin: only to a new file with --output: file.bin has 4096 "
                       "bytes, and the patch writes up to 0x101, making 2048 bytes"};
    QByteArray tooMuch = "PATCH";
    // Each record is a run of 0xFFFF bytes at the same offset, 0x10. The file would reach only
    // 0x10 + 65535 - 1 = 0x1000E, but the declared bytes add up to 200 x 65535 = 13107000, and
    // that sum is what gets it turned down.
    for (int i = 0; i < 200; ++i)
        tooMuch += QByteArray("\x00\x00\x10\x00\x00\xFF\xFFx", 8);
    QTest::newRow("an IPS patch declaring more than a change can hold")
        << tooMuch + "EOF" << original << 0
        << QStringList{"p: an IPS patch", "  Records:  200 (200 are runs of one byte)",
                       "  Writes:   13107000 bytes, from 0x10 to 0x1000E",
                       "  Fits file.bin: no: file.bin has 4096 bytes, and the patch declares more "
                       "than any change to it can hold"};
    // A copier header: 512 bytes before a ROM of a multiple of 32 KiB.
    const QByteArray banks = varied(32 * 1024);
    // 33280 bytes, 512 more than 32 KiB. The whole file has neither the size nor the CRC32 the
    // next patch asks for, only the part after the first 512 bytes has.
    const QByteArray headered = QByteArray(512, '\0') + banks;
    QByteArray forBanks = "BPS1" + number(32 * 1024) + number(32 * 1024) + number(0) +
                          number((32 * 1024 - 1) << 2) +
                          VornicTest::littleEndian(VornicTest::crc32(banks)) +
                          VornicTest::littleEndian(VornicTest::crc32(banks));
    forBanks += VornicTest::littleEndian(VornicTest::crc32(forBanks));
    QTest::newRow("a BPS patch for the ROM beneath a copier header")
        << forBanks << headered << 0
        << QStringList{"p: a BPS patch", "  Source:   32768 bytes, CRC32 " + crcText(banks),
                       "  Target:   32768 bytes, CRC32 " + crcText(banks),
                       "  Patch:    " + QString::number(forBanks.size()) + " bytes, CRC32 " +
                           crcText(forBanks.left(forBanks.size() - 4)) + ", which its bytes have",
                       "  Fits file.bin: yes: file.bin has a 512-byte copier header, and beneath "
                       "it the source's size and CRC32"};
    const QByteArray banksChanged = changedAt(banks, 0x100, "ab");
    const QByteArray upsOfBanks = VornicTest::toQt(
        VornicEditor::encodeUps(VornicTest::toBytes(banks), VornicTest::toBytes(banksChanged)));
    // Here the part beneath the header is the second file, the changed one. The patch fits since
    // UPS goes both ways, and the line must say which of the two was found.
    QTest::newRow("a UPS patch for the second file beneath a copier header")
        << upsOfBanks << QByteArray(512, '\0') + banksChanged << 0
        << QStringList{"p: a UPS patch, which turns either file into the other",
                       "  First:    32768 bytes, CRC32 " + crcText(banks),
                       "  Second:   32768 bytes, CRC32 " + crcText(banksChanged),
                       "  Patch:    " + QString::number(upsOfBanks.size()) + " bytes, CRC32 " +
                           crcText(upsOfBanks.left(upsOfBanks.size() - 4)) +
                           ", which its bytes have",
                       "  Fits file.bin: yes: file.bin has a 512-byte copier header, and beneath "
                       "it the second file's size and CRC32"};
    // An IPS patch carries no size or checksum of its ROM, so nothing tells whether its offsets
    // count the header. The answer stays yes, with a remark on how the file looks.
    QTest::newRow("an IPS patch and a ROM that looks headered")
        << ips << headered << 0
        << QStringList{"p: an IPS patch", "  Records:  2 (1 is a run of one byte)",
                       "  Writes:   34 bytes, from 0x100 to 0xFFF",
                       "  Fits file.bin: yes: file.bin has 33280 bytes, and the patch writes up to "
                       "0xFFF; file.bin looks headered (512 bytes more than a multiple of 32 KiB)"};
    // The CRC32 it ends with is still that of the patch before the damage. The other is worked out
    // from the bytes as they are now.
    QTest::newRow("a damaged BPS patch")
        << damaged << original << 2
        << QStringList{"vornic-patch: The patch p is damaged or cut short: it ends with the "
                       "CRC32 " +
                       crcText(same.left(same.size() - 4)) + ", but its bytes have the CRC32 " +
                       crcText(damaged.left(damaged.size() - 4))};
    // The least a BPS patch can have is 4 bytes of "BPS1", three numbers of one byte each and
    // three checksums of 4 bytes: 4 + 3 + 12 = 19.
    QTest::newRow("a short BPS patch")
        << QByteArray("BPS1\x80") << original << 2
        << QStringList{"vornic-patch: The patch p is cut short: it has 5 bytes, and a BPS patch "
                       "has at least 19"};
    // The two bytes after "PATCH" are not even a whole 3-byte offset. The record is named by where
    // it starts in the patch, 0x5.
    QTest::newRow("a short IPS patch")
        << QByteArray("PATCH\x00\x01", 7) << original << 2
        << QStringList{"vornic-patch: The patch p is cut short: the record at patch offset 0x5 "
                       "runs past the end of the file"};
    QTest::newRow("neither") << QByteArray("PK\x03\x04") << original << 2
                             << QStringList{"vornic-patch: The patch p is neither an IPS, a BPS "
                                            "nor a UPS patch: it begins with none of \"PATCH\", "
                                            "\"BPS1\" and \"UPS1\""};
}

// On success the whole of standard output is compared line by line, so a new or reordered line in
// info's answer has to be added to the rows above. On failure only the start of the error is
// compared.
void TestCliDiffInfo::infoTellsThePatch()
{
    QFETCH(QByteArray, patch);
    QFETCH(QByteArray, rom);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    WorkingDirectory dir;
    writeFile("p", patch);
    writeFile("file.bin", rom);

    const ToolOutcome outcome = runTool({"info", "p"});

    QCOMPARE(outcome.status, status);
    if (status == 0) {
        QCOMPARE(outcome.err, QString());
        // The output ends in a newline, which would give an empty last piece. Dropping empty
        // pieces leaves the lines themselves, though a blank line between them would also go
        // unseen.
        QCOMPARE(outcome.out.split('\n', Qt::SkipEmptyParts), lines);
    } else {
        QCOMPARE(outcome.out, QString());
        QVERIFY2(outcome.err.startsWith(lines[0]), qPrintable(outcome.err));
    }
    // Info only looks, so the ROM must be the same afterwards whatever the answer was.
    QCOMPARE(*readFile("file.bin"), rom);
}

void TestCliDiffInfo::infoReadsStandardInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("start"); // of standard output, or of the error

    // Bytes a text-mode read would change: CR LF, and Ctrl+Z, which ends text on Windows.
    const QByteArray ips = "PATCH" + QByteArray("\0\0\x10\0\x04\r\n\x1A\r", 9) + "EOF";
    // The record is 3 bytes of offset (0x10), 2 of length (4) and the 4 bytes CR, LF, Ctrl+Z, CR.
    // If any were changed or ended the input, the record would run short and the answer would be
    // an error instead of a write up to 0x13.
    QTest::newRow("an IPS patch") << ips << 0
                                  << "standard input: an IPS patch\n  Records:  1\n"
                                     "  Writes:   4 bytes, from 0x10 to 0x13\n";
    // No input at all must end as a patch of no known kind, with the words naming standard input
    // in place of a file.
    QTest::newRow("nothing") << QByteArray() << 2
                             << "vornic-patch: The patch on standard input is neither";
}

// Starts the process itself, since the patch has to be fed to its standard input.
void TestCliDiffInfo::infoReadsStandardInput()
{
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, start);
    WorkingDirectory dir;
    writeFile("file.bin", varied(64));

    QProcess process;
    // The tool's command may have arguments of its own. The first entry is the program, and the
    // rest must stay ahead of "info" and "-".
    QStringList command = VornicTest::toolCommand();
    const QString program = command.takeFirst();
    process.start(program, command + QStringList{"info", "-"});
    process.write(input);
    // Closing the channel gives the tool its end of input once the bytes are written. Without it
    // the tool would go on waiting for more and the test would run into the 60-second limit.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    // Line ends are brought to a plain newline so that the same expected text holds where the tool
    // writes CR LF.
    QString out = QString::fromUtf8(process.readAllStandardOutput()).replace("\r\n", "\n");
    QString err = QString::fromUtf8(process.readAllStandardError()).replace("\r\n", "\n");

    QVERIFY2(process.exitCode() == status, qPrintable(err));
    // The start is looked for in the stream that fits the status. Standard output goes on with a
    // line about the ROM, which is not checked here.
    QVERIFY2((status == 0 ? out : err).startsWith(start), qPrintable(out + err));
}

// No window system is needed, so the tests run under a core application. The class is declared in
// this source file, so its generated meta-object code has to be included after it.
QTEST_GUILESS_MAIN(TestCliDiffInfo)
#include "tst_cli_diff_info.moc"
