// `vornic-patch apply-ips` and `apply-bps` with one patch or several, IPS and BPS mixed, run
// as a process: the ROM they make, the undo patch that takes the change back, every refusal
// with the ROM left as it was, a patched copy with --output, and patches read from standard
// input and written to standard output.
#include "formats/bps_encoder.h"
#include "formats/ups_patch.h"
#include "tests/support/bps_bytes.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/cli_runner.h"
#include "tests/support/ips_reader.h"
#include "tests/support/journal_builder.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/tool_identity.h"

#include <QtTest>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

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

// Large enough for the catalogue's offsets, so that apply's entries fit too.
constexpr qsizetype kRomSize = 0x400000;

// The 4 MiB image is built once, on the first call, and handed out by reference. QByteArray shares
// its data until written to, so the copies that rows and tests take cost little until one of them
// is changed.
const QByteArray& originalRom()
{
    static const QByteArray rom = varied(kRomSize);
    return rom;
}

// Big-endian, as IPS stores its offsets: 0x3FFFF0 becomes 3F FF F0. The length is passed to
// QByteArray because the array has no terminator and may hold zero bytes. Bits above the 24th are
// dropped.
QByteArray threeBytes(quint32 value)
{
    const char bytes[] = {char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 3);
}

// Big-endian too: 300 becomes 01 2C. A value above 65,535 loses its upper bits, so 65,536 would
// come out as 00 00.
QByteArray twoBytes(quint32 value)
{
    const char bytes[] = {char(value >> 8), char(value)};
    return QByteArray(bytes, 2);
}

// An IPS record of bytes at offset, or a run of count times byte.
QByteArray ipsRecord(quint32 offset, const QByteArray& bytes)
{
    // A length of zero is how IPS marks a run, so bytes must not be empty, and must not be longer
    // than 65,535, the largest length two bytes hold.
    return threeBytes(offset) + twoBytes(quint32(bytes.size())) + bytes;
}

// The zero length says that a count and one byte follow. A run of 300 times 0x55 at 0x2000 is 00
// 20 00, 00 00, 01 2C, 55: eight bytes of patch for 300 of ROM.
QByteArray ipsRun(quint32 offset, quint32 count, char byte)
{
    return threeBytes(offset) + twoBytes(0) + twoBytes(count) + QByteArray(1, byte);
}

// With no records this gives PATCHEOF, a valid patch that writes nothing. A record whose offset
// spells "EOF", 0x454F46, would read as the end, but that lies beyond the 0x400000 bytes of the
// ROM used here.
QByteArray ips(const QByteArray& records)
{
    return "PATCH" + records + "EOF";
}

// The patch comes from the program's own encoder and carries the CRC32 of both source and target,
// so it fits just the ROM it was made from. Rows that need a mismatch change the ROM or the
// finished patch instead.
QByteArray bps(const QByteArray& source, const QByteArray& target)
{
    return VornicTest::toQt(
        VornicEditor::encodeBps(VornicTest::toBytes(source), VornicTest::toBytes(target)));
}

// A BPS patch of a few dozen bytes for source whose target is 1 GiB: one byte, then a copy of
// it over and over.
QByteArray bpsOfOneGiB(const QByteArray& source)
{
    const quint64 size = quint64{1} << 30;
    const auto number = VornicTest::bpsNumber;
    QByteArray patch = "BPS1" + number(quint64(source.size())) + number(size) + number(0) +
                       number(1) + "z" + number((size - 2) << 2 | 3) + number(0) +
                       VornicTest::littleEndian(VornicTest::crc32(source)) +
                       VornicTest::littleEndian(0);
    return patch + VornicTest::littleEndian(VornicTest::crc32(patch));
}

// Bytes that text mode would change on Windows: LF, CR LF and Ctrl+Z.
const QByteArray kTextModeBytes("\x0A\x0D\x0A\x1A\x00", 5);

// The patches of a row, written under their names before the program runs.
using Patches = QList<QPair<QString, QByteArray>>;

// The names are relative, so the caller sets up its WorkingDirectory first.
void writePatches(const Patches& patches)
{
    for (const auto& [name, bytes] : patches)
        writeFile(name, bytes);
}

} // namespace

class TestCliApplyPatches final : public QObject
{
    Q_OBJECT

private slots:
    void appliesAndUndoes_data();
    void appliesAndUndoes();
    void refusesBeforeAnyByteMoves_data();
    void refusesBeforeAnyByteMoves();
    void writesAPatchedCopy_data();
    void writesAPatchedCopy();
    void checksumsAndCopierHeaders_data();
    void checksumsAndCopierHeaders();
    void staysWithinItsMemory_data();
    void staysWithinItsMemory();
    void noCopyOfAnInterruptedChange_data();
    void noCopyOfAnInterruptedChange();
    void interruptedChangeIsPutBackWhole_data();
    void interruptedChangeIsPutBackWhole();
    void standardStreams_data();
    void standardStreams();
    void fullStandardOutputFailsTheCommand_data();
    void fullStandardOutputFailsTheCommand();
    void dryRunWritesNoCopy_data();
    void dryRunWritesNoCopy();
    void undoPatchOfAChangeFrom0x454F46StartsAByteEarly();
};

void TestCliApplyPatches::appliesAndUndoes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Patches>("patches");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("summary"); // the report's last line

    const QByteArray& rom = originalRom();
    const QByteArray one = changedAt(rom, 0x10, "\x2C\x01");
    const QByteArray far =
        changedAt(changedAt(rom, 0x3FFFF0, kTextModeBytes), 0x2000, QByteArray(300, '\x55'));
    QTest::newRow("bps, same size") << "apply-bps" << Patches{{"a.bps", bps(rom, far)}} << far
                                    << "Applied 305 bytes in 2 ranges of a.bps to file.bin.";
    QTest::newRow("ips, a run and a record")
        << "apply-ips"
        << Patches{{"a.ips",
                    ips(ipsRun(0x2000, 300, '\x55') + ipsRecord(0x3FFFF0, kTextModeBytes))}}
        << far << "Applied 2 records (305 bytes) of a.ips to file.bin.";
    QByteArray longRecord = rom.mid(0x10000, 65535);
    for (char& byte : longRecord)
        byte = char(~byte);
    const QByteArray split = changedAt(changedAt(rom, 0x10000, longRecord), 0x1FFFF, "\x01");
    QTest::newRow("ips, a record of 65,535 bytes and the next")
        << "apply-ips"
        << Patches{{"a.ips", ips(ipsRecord(0x10000, longRecord) + ipsRecord(0x1FFFF, "\x01"))}}
        << split << "Applied 2 records (65536 bytes) of a.ips to file.bin.";
    QTest::newRow("ips and bps, mixed")
        << "apply-ips"
        << Patches{{"a.ips", ips(ipsRecord(0x10, "\x2C\x01"))}, {"b.bps", bps(rom, far)}}
        << changedAt(far, 0x10, "\x2C\x01")
        << "Applied 307 bytes in 3 ranges of a.ips and b.bps to file.bin.";
    QTest::newRow("two patches agreeing where they overlap")
        << "apply-bps"
        << Patches{{"a.ips", ips(ipsRecord(0x10, "\x2C\x01"))}, {"b.bps", bps(rom, one)}} << one
        << "Applied 2 bytes in 1 range of a.ips and b.bps to file.bin.";
    QTest::newRow("within one patch the later write wins, merged with another")
        << "apply-ips"
        << Patches{{"a.ips", ips(ipsRecord(0x10, "\x11\x12") + ipsRecord(0x11, "\x01"))},
                   {"b.ips", ips(ipsRecord(0x12, "\x99"))}}
        << changedAt(rom, 0x10, "\x11\x01\x99")
        << "Applied 3 bytes in 1 range of a.ips and b.ips to file.bin.";
    QTest::newRow("bps that changes nothing")
        << "apply-bps" << Patches{{"a.bps", bps(rom, rom)}} << rom
        << "Nothing to write: a.bps change nothing; file.bin is unchanged.";
}

void TestCliApplyPatches::appliesAndUndoes()
{
    QFETCH(QString, command);
    QFETCH(Patches, patches);
    QFETCH(QByteArray, expected);
    QFETCH(QString, summary);
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    writePatches(patches);
    // The patches go on the command line in the order of the row, which is also the order in which
    // the summary names them.
    QStringList arguments{command};
    for (const auto& patch : patches)
        arguments << patch.first;

    const ToolOutcome outcome = runTool(arguments + QStringList{"--undo-ips", "undo.ips"});

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    // The added newline makes sure the line ends where the summary does. Other lines may come
    // before it, hence contains rather than a comparison of the whole output.
    QVERIFY2(outcome.out.contains(summary + "\n"), qPrintable(outcome.out));
    QVERIFY(*readFile("file.bin") == expected);
    // The journal belongs to a change in progress; left behind after a success, it would make
    // later commands take the ROM for an interrupted one.
    QVERIFY(!QFile::exists("file.bin-journal"));
    // One undo patch takes the whole change back. Read by the tests' own reader: applied by
    // the program, the 16,384 records of the longest row take over a minute under Wine.
    QVERIFY(VornicTest::applyIps(expected, *readFile("undo.ips")) == originalRom());
}

void TestCliApplyPatches::refusesBeforeAnyByteMoves_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Patches>("patches");
    QTest::addColumn<QByteArray>("rom");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QByteArray& rom = originalRom();
    const QByteArray changed = changedAt(rom, 0x10, "\x2C\x01");
    const QByteArray good = bps(rom, changed);
    QByteArray damaged = good;
    damaged[damaged.size() - 8] = char(damaged[damaged.size() - 8] ^ 1);
    const QByteArray otherRom = changedAt(rom, 0x20, "\x77");

    QTest::newRow("bps, its own CRC32 wrong")
        << QStringList{"apply-bps", "a.bps"} << Patches{{"a.bps", damaged}} << rom << 2
        << "The patch a.bps ";
    QTest::newRow("bps, another ROM, naming both CRC32s")
        << QStringList{"apply-bps", "a.bps"} << Patches{{"a.bps", good}} << otherRom << 1
        << "The patch a.bps is for a ROM with the CRC32 " + crcText(rom) +
               ", but file.bin has the CRC32 " + crcText(otherRom) +
               ": it is not the ROM the patch is for";
    QTest::newRow("bps, a ROM of another size")
        << QStringList{"apply-bps", "a.bps"} << Patches{{"a.bps", good}} << rom.left(kRomSize - 1)
        << 1 << "The patch a.bps is for a ROM of " + QString::number(kRomSize) + " bytes";
    QTest::newRow("bps, patched already")
        << QStringList{"apply-bps", "a.bps"} << Patches{{"a.bps", good}} << changed << 1
        << "but file.bin has the CRC32 " + crcText(changed) +
               ", that of the ROM the patch makes: file.bin is patched with it already";
    QTest::newRow("bps, cut short")
        << QStringList{"apply-bps", "a.bps"} << Patches{{"a.bps", good.left(10)}} << rom << 2
        << "The patch a.bps ";
    QTest::newRow("bps, a longer target in place")
        << QStringList{"apply-bps", "a.bps"} << Patches{{"a.bps", bps(rom, rom + "xyz")}} << rom
        << 2
        << "is never made longer or shorter in place: write the patched ROM image to a new "
           "file with --output NEW";
    // An IPS patch that grows or cuts the ROM is applied only alone, to a copy.
    const QByteArray cuts = ips(ipsRecord(0x10, "\x01")) + threeBytes(0x1000);
    const QByteArray grows = ips(ipsRecord(kRomSize - 1, "\x01\x02"));
    QTest::newRow("ips, a cut in place")
        << QStringList{"apply-ips", "a.ips"} << Patches{{"a.ips", cuts}} << rom << 2
        << "The patch a.ips makes a ROM image of 4096 bytes from file.bin (4194304 bytes), and "
           "a ROM image is never made longer or shorter in place: write the patched ROM image "
           "to a new file with --output NEW. Nothing was written.";
    QTest::newRow("ips that grows, to a copy with another patch")
        << QStringList{"apply-ips", "b.ips", "a.ips", "--output", "new.bin"}
        << Patches{{"a.ips", grows}, {"b.ips", ips(ipsRecord(0x10, "\x01"))}} << rom << 2
        << "The patch a.ips makes a ROM image of 4194305 bytes from file.bin (4194304 bytes), "
           "which cannot be combined with other patches: apply it on its own.";
    QTest::newRow("ips that cuts, to a copy with --undo-ips")
        << QStringList{"apply-ips", "a.ips", "--output", "new.bin", "--undo-ips", "undo.ips"}
        << Patches{{"a.ips", cuts}} << rom << 2
        << "which an IPS undo patch cannot take back: leave out --undo-ips and keep file.bin.";
    QTest::newRow("bps of 1 GiB to a copy with another patch, told from its header")
        << QStringList{"apply-ips", "a.bps", "b.ips", "--output", "new.bin"}
        << Patches{{"a.bps", bpsOfOneGiB(rom)}, {"b.ips", ips(ipsRecord(0x10, "\x01"))}} << rom << 2
        << "which cannot be combined with other patches";
    QTest::newRow("ips, cut short") << QStringList{"apply-ips", "a.ips"}
                                    << Patches{{"a.ips", ips(ipsRecord(0x10, "\x01")).chopped(3)}}
                                    << rom << 2 << "The patch a.ips ";
    QTest::newRow("ips past the end, second of two")
        << QStringList{"apply-ips", "a.bps", "b.ips"}
        << Patches{{"a.bps", good}, {"b.ips", ips(ipsRecord(kRomSize - 1, "\x01\x02"))}} << rom << 1
        << "The patch b.ips: the record at patch offset 0x5 writes";
    QTest::newRow("collision, naming both patches and the offsets")
        << QStringList{"apply-ips", "a.ips", "b.bps"}
        << Patches{{"a.ips", ips(ipsRecord(0x11, "\x02\x03"))}, {"b.bps", good}} << rom << 2
        << "a.ips and b.bps write different bytes at 0x11 (at 0x11: 02 and 01): the patches "
           "collide. Nothing was written.";
    QTest::newRow("collision of the second and third")
        << QStringList{"apply-bps", "a.bps", "b.ips", "c.ips"}
        << Patches{{"a.bps", good},
                   {"b.ips", ips(ipsRecord(0x100, "\x05\x06\x07"))},
                   {"c.ips", ips(ipsRecord(0x101, "\x06\x08"))}}
        << rom << 2 << "b.ips and c.ips write different bytes at 0x102 (at 0x102: 07 and 08)";
    QTest::newRow("a resized target with another patch")
        << QStringList{"apply-bps", "a.bps", "b.ips", "--output", "new.bin"}
        << Patches{{"a.bps", bps(rom, rom.left(100))}, {"b.ips", ips(ipsRecord(0x10, "\x01"))}}
        << rom << 2 << "which cannot be combined with other patches";
    // Without these two, the undo patch would take the copy's place, or say nothing of a
    // copy of another size.
    QTest::newRow("--undo-ips and --output naming one file")
        << QStringList{"apply-ips", "b.ips", "--output", "new.bin", "--undo-ips", "new.bin"}
        << Patches{{"b.ips", ips(ipsRecord(0x100, "\x01"))}} << rom << 2
        << "--undo-ips and --output name the same file, new.bin. Nothing was written.";
    QTest::newRow("a resized target with --undo-ips")
        << QStringList{"apply-bps", "a.bps", "--output", "new.bin", "--undo-ips", "undo.ips"}
        << Patches{{"a.bps", bps(rom, rom.left(100))}} << rom << 2
        << "which an IPS undo patch cannot take back: leave out --undo-ips and keep file.bin.";
    QTest::newRow("a patch that is neither format")
        << QStringList{"apply-bps", "a.bin"} << Patches{{"a.bin", "not a patch"}} << rom << 2
        << "The patch a.bin is neither an IPS, a BPS nor a UPS patch";
    QTest::newRow("standard input twice") << QStringList{"apply-ips", "-", "-"} << Patches{} << rom
                                          << 2 << "can read only one patch from standard input";
    QTest::newRow("empty standard input")
        << QStringList{"apply-bps", "-"} << Patches{} << rom << 2 << "The patch on standard input ";
    QTest::newRow("--output naming the ROM")
        << QStringList{"apply-bps", "a.bps", "--output", "./file.bin"} << Patches{{"a.bps", good}}
        << rom << 2 << "--output ./file.bin is the ROM image itself";
    QTest::newRow("--output naming a patch")
        << QStringList{"apply-ips", "b.ips", "a.bps", "--output", "./a.bps"}
        << Patches{{"a.bps", good}, {"b.ips", ips(ipsRecord(0x100, "\x01"))}} << rom << 2
        << "--output ./a.bps is the patch a.bps itself";
    QTest::newRow("--undo-ips naming a patch")
        << QStringList{"apply-ips", "b.ips", "--undo-ips", "b.ips"}
        << Patches{{"b.ips", ips(ipsRecord(0x100, "\x01"))}} << rom << 2
        << "--undo-ips b.ips is the patch b.ips itself";
    QTest::newRow("both to standard output")
        << QStringList{"apply-bps", "a.bps", "--output", "-", "--undo-ips", "-"}
        << Patches{{"a.bps", good}} << rom << 2 << "cannot both be standard output";
    QTest::newRow("no patch") << QStringList{"apply-bps"} << Patches{} << rom << 2
                              << "needs at least one patch file";
}

// A row passes when the status and words fit and the directory shows no trace of the attempt: the
// ROM byte for byte as written, and no journal, undo patch or copy.
void TestCliApplyPatches::refusesBeforeAnyByteMoves()
{
    QFETCH(QStringList, arguments);
    QFETCH(Patches, patches);
    QFETCH(QByteArray, rom);
    QFETCH(int, status);
    QFETCH(QString, message);
    WorkingDirectory dir;
    writeFile("file.bin", rom);
    writePatches(patches);

    // An undo patch asked for, so that a refusal is seen to write none either.
    const ToolOutcome outcome = runTool(arguments.contains("--undo-ips")
                                            ? arguments
                                            : arguments + QStringList{"--undo-ips", "undo.ips"});

    QCOMPARE(outcome.status, status);
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    QVERIFY(*readFile("file.bin") == rom);
    // These must not exist afterwards, so no row may use undo.ips or new.bin as the name of a
    // patch it supplies.
    for (const char* name : {"file.bin-journal", "undo.ips", "new.bin"})
        QVERIFY2(!QFile::exists(name), name);
}

void TestCliApplyPatches::writesAPatchedCopy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Patches>("patches");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray& rom = originalRom();
    const QByteArray changed = changedAt(rom, 0x3FFFF0, kTextModeBytes);
    QTest::newRow("apply-ips") << QStringList{"apply-ips", "a.ips"}
                               << Patches{{"a.ips", ips(ipsRecord(0x3FFFF0, kTextModeBytes))}}
                               << changed;
    QTest::newRow("apply-bps, same size")
        << QStringList{"apply-bps", "a.bps"} << Patches{{"a.bps", bps(rom, changed)}} << changed;
    QTest::newRow("apply-bps, longer")
        << QStringList{"apply-bps", "a.bps"} << Patches{{"a.bps", bps(rom, rom + kTextModeBytes)}}
        << rom + kTextModeBytes;
    QTest::newRow("apply-bps, shorter")
        << QStringList{"apply-bps", "a.bps"} << Patches{{"a.bps", bps(rom, rom.left(1000))}}
        << rom.left(1000);
    QTest::newRow("apply-ips, mixed")
        << QStringList{"apply-ips", "a.bps", "b.ips"}
        << Patches{{"a.bps", bps(rom, changed)}, {"b.ips", ips(ipsRecord(0x10, "\x2C\x01"))}}
        << changedAt(changed, 0x10, "\x2C\x01");
    QTest::newRow("apply, an entry") << QStringList{"apply", "physics:2", "200"} << Patches{}
                                     << changedAt(rom, 0x3FBA14, "\xC8");
    // The tests' own reader sizes the image as the patch says: grown to take the records,
    // with zeros in any gap, then cut.
    const auto byOwnReader = [&](const QByteArray& patch) {
        return *VornicTest::applyIps(rom, patch, VornicTest::PastTheEnd::Grow);
    };
    const QByteArray grows = ips(ipsRecord(kRomSize - 2, "abcd") + ipsRun(kRomSize + 10, 5, 'z') +
                                 ipsRecord(0x10, "\x01"));
    const QByteArray cuts =
        ips(ipsRecord(0x10, "ab") + ipsRecord(0x2000, "past the cut")) + threeBytes(0x1000);
    const QByteArray growsThenCuts =
        ips(ipsRun(kRomSize + 100, 50, 'y')) + threeBytes(kRomSize + 120);
    QTest::newRow("apply-ips, growing the ROM")
        << QStringList{"apply-ips", "a.ips"} << Patches{{"a.ips", grows}} << byOwnReader(grows);
    QTest::newRow("apply-ips, cutting the ROM")
        << QStringList{"apply-ips", "a.ips"} << Patches{{"a.ips", cuts}} << byOwnReader(cuts);
    QTest::newRow("apply-ips, growing it and cutting it back")
        << QStringList{"apply-ips", "a.ips"} << Patches{{"a.ips", growsThenCuts}}
        << byOwnReader(growsThenCuts);
}

void TestCliApplyPatches::writesAPatchedCopy()
{
    QFETCH(QStringList, arguments);
    QFETCH(Patches, patches);
    QFETCH(QByteArray, expected);
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    writePatches(patches);

    const ToolOutcome outcome = runTool(arguments + QStringList{"--output", "new.bin"});

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QVERIFY2(outcome.out.contains("Wrote new.bin: file.bin with "), qPrintable(outcome.out));
    QVERIFY(*readFile("new.bin") == expected);
    // With --output the ROM is just read: it keeps its bytes, and no journal is needed beside it.
    QVERIFY(*readFile("file.bin") == originalRom());
    QVERIFY(!QFile::exists("file.bin-journal"));
}

// A BPS patch that carries its whole target, so that what it makes does not hang on the ROM
// it is applied to; sourceCrc and targetCrc as it declares them.
QByteArray bpsCarrying(qsizetype sourceSize, const QByteArray& target, quint32 sourceCrc,
                       quint32 targetCrc)
{
    const auto number = VornicTest::bpsNumber;
    QByteArray patch = "BPS1" + number(quint64(sourceSize)) + number(quint64(target.size())) +
                       number(0) + number(quint64(target.size() - 1) << 2 | 1) + target +
                       VornicTest::littleEndian(sourceCrc) + VornicTest::littleEndian(targetCrc);
    return patch + VornicTest::littleEndian(VornicTest::crc32(patch));
}

void TestCliApplyPatches::checksumsAndCopierHeaders_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("rom");
    QTest::addColumn<QByteArray>("patch"); // a.bps
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("written"); // the file that holds the result
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("told"); // part of standard error

    const QByteArray& rom = originalRom();
    const QByteArray changed = changedAt(rom, 0x1234, "\x01\x02\x03");
    const QByteArray header(512, '\x7E');
    const QStringList toCopy{"apply-bps", "a.bps", "--output", "new.bin"};
    const QStringList inPlace{"apply-bps", "a.bps"};
    const QString beneath = "The patch a.bps is for file.bin without its 512-byte copier "
                            "header: it was applied beneath the header, which is kept as it is.";

    QTest::newRow("beneath a copier header, in place")
        << inPlace << header + rom << bps(rom, changed) << 0 << "file.bin" << header + changed
        << beneath;
    QTest::newRow("beneath a copier header, to a copy that grows")
        << toCopy << header + rom << bps(rom, changed + "more") << 0 << "new.bin"
        << header + changed + "more" << beneath;
    const QByteArray ups = VornicTest::toQt(
        VornicEditor::encodeUps(VornicTest::toBytes(rom), VornicTest::toBytes(changed)));
    QTest::newRow("a UPS patch beneath a copier header")
        << inPlace << header + rom << ups << 0 << "file.bin" << header + changed << beneath;
    QTest::newRow("a UPS patch beneath a copier header, the other way round")
        << inPlace << header + changed << ups << 0 << "file.bin" << header + rom << beneath;
    QTest::newRow("beneath a copier header, with another patch")
        << QStringList{"apply-bps", "a.bps", "b.ips"} << header + rom << bps(rom, changed) << 0
        << "file.bin" << changedAt(header + changed, 0x10, "\x55") << beneath;
    // No guessing beyond the rule: 512 bytes more, but not the patch's source beneath them.
    QTest::newRow("512 bytes more, over another ROM")
        << inPlace << header + changed << bps(rom, changed) << 1 << "file.bin" << header + changed
        << "is for a ROM of 4194304 bytes, but file.bin has 4194816";
    QTest::newRow("a copier header's size over nothing the patch is for")
        << inPlace << header.left(100) + rom << bps(rom, changed) << 1 << "file.bin"
        << header.left(100) + rom << "is for a ROM of 4194304 bytes, but file.bin has 4194404";

    const QByteArray other = changedAt(rom, 0x100, QByteArray(1, char(~rom[0x100])));
    QTest::newRow("--ignore-checksum: another ROM of the size")
        << toCopy + QStringList{"--ignore-checksum"} << other
        << bpsCarrying(rom.size(), changed, VornicTest::crc32(rom), VornicTest::crc32(changed)) << 0
        << "new.bin" << changed
        << "--ignore-checksum: the patch a.bps is for a ROM with the CRC32 " + crcText(rom) +
               ", but file.bin has the CRC32 " + crcText(other) +
               "; it was applied without that check.";
    QTest::newRow("--ignore-checksum: a result of another CRC32")
        << toCopy + QStringList{"--ignore-checksum"} << rom
        << bpsCarrying(rom.size(), changed, VornicTest::crc32(rom), VornicTest::crc32(rom)) << 0
        << "new.bin" << changed
        << "--ignore-checksum: the patch a.bps makes a ROM image with the CRC32 " +
               crcText(changed) + " instead of the " + crcText(rom) +
               " it declares; it was kept without that check.";
    QTest::newRow("--ignore-checksum: nothing to leave out")
        << toCopy + QStringList{"--ignore-checksum"} << rom << bps(rom, changed) << 0 << "new.bin"
        << changed << "no check was left out";
    // A UPS patch is told which file it reads by its size: the first, where both have one.
    QTest::newRow("--ignore-checksum: a UPS patch on another ROM of the size")
        << toCopy + QStringList{"--ignore-checksum"} << other << ups << 0 << "new.bin"
        << changedAt(other, 0x1234, "\x01\x02\x03")
        << "--ignore-checksum: the patch a.bps is for a ROM with the CRC32 " + crcText(rom) +
               ", but file.bin has the CRC32 " + crcText(other) +
               "; it was applied without that check.";
    QTest::newRow("--ignore-checksum in place")
        << inPlace + QStringList{"--ignore-checksum"} << other << bps(rom, changed) << 2
        << "file.bin" << other << "--ignore-checksum goes only with --output NEW";
    QTest::newRow("without --ignore-checksum, another ROM")
        << toCopy << other << bps(rom, changed) << 1 << "file.bin" << other
        << "is for a ROM with the CRC32 " + crcText(rom);
    // Still checked: a damaged patch is no patch to apply, at any word.
    QByteArray damaged = bps(rom, changed);
    damaged[damaged.size() - 20] = char(damaged[damaged.size() - 20] ^ 1);
    QTest::newRow("--ignore-checksum, a damaged patch")
        << toCopy + QStringList{"--ignore-checksum"} << rom << damaged << 2 << "file.bin" << rom
        << "is damaged or cut short";
}

void TestCliApplyPatches::checksumsAndCopierHeaders()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, rom);
    QFETCH(QByteArray, patch);
    QFETCH(int, status);
    QFETCH(QString, written);
    QFETCH(QByteArray, result);
    QFETCH(QString, told);
    WorkingDirectory dir;
    writeFile("file.bin", rom);
    writeFile("a.bps", patch);
    writeFile("b.ips", ips(ipsRecord(0x10, "\x55")));

    const ToolOutcome outcome = runTool(arguments);

    QVERIFY2(outcome.status == status, qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(told), qPrintable(outcome.err));
    QVERIFY(*readFile(written) == result);
    if (written != "file.bin")
        QVERIFY(*readFile("file.bin") == rom);
    else if (status != 0)
        QVERIFY(!QFile::exists("new.bin"));
    QVERIFY(!QFile::exists("file.bin-journal"));
}

void TestCliApplyPatches::staysWithinItsMemory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Patches>("patches");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // part of what the program prints

    // 125,000 runs of 65,535 bytes in a patch of a megabyte: 8 GB declared.
    QByteArray runs = "PATCH";
    for (int i = 0; i < 125000; ++i)
        runs += ipsRun(quint32(i * 7919) % 0xFF0000, 65535, char(i));
    runs += "EOF";
    // 64 KiB that declare 537 MB over one stretch.
    QByteArray stacked = "PATCH";
    for (int i = 0; i < 8192; ++i)
        stacked += ipsRun(0x10, 65535, '\x01');
    stacked += "EOF";
    const QByteArray oneGiB = bpsOfOneGiB(originalRom());

    QTest::newRow("info, IPS runs of 8 GB")
        << QStringList{"info", "p.ips"} << Patches{{"p.ips", runs}} << 0
        << "Writes:   8191875000 bytes";
    QTest::newRow("apply-ips, runs of 537 MB, the ROM missing")
        << QStringList{"apply-ips", "p.ips", "--rom", "missing.bin"} << Patches{{"p.ips", stacked}}
        << 1 << "missing.bin: No such file or directory";
    QTest::newRow("apply-ips, runs of 537 MB")
        << QStringList{"apply-ips", "p.ips"} << Patches{{"p.ips", stacked}} << 1
        << "more than any change to";
    QTest::newRow("apply-bps, a target of 1 GiB in place")
        << QStringList{"apply-bps", "p.bps"} << Patches{{"p.bps", oneGiB}} << 2
        << "never made longer or shorter in place";
    QTest::newRow("apply-bps, a target of 1 GiB in a dry run")
        << QStringList{"apply-bps", "--dry-run", "p.bps"} << Patches{{"p.bps", oneGiB}} << 2
        << "never made longer or shorter in place";
    QTest::newRow("info, a BPS target of 1 GiB")
        << QStringList{"info", "p.bps"} << Patches{{"p.bps", oneGiB}} << 0
        << "only to a new file with --output: file.bin has the source's size and CRC32, and the "
           "patch makes 1073741824 bytes";
}

// Patches that declare far more than they hold are told in the memory of the ROM, the patch
// and 64 MiB; the limit is the address space the shell's ulimit leaves the program.
void TestCliApplyPatches::staysWithinItsMemory()
{
    QFETCH(QStringList, arguments);
    QFETCH(Patches, patches);
    QFETCH(int, status);
    QFETCH(QString, message);
    if (VornicTest::testsWindowsProgram())
        QSKIP("the address space is limited here with the shell's ulimit");
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    writePatches(patches);
    // 64 MiB, the 4 MiB ROM, the patch, and the program's own few megabytes.
    constexpr int kLimitKiB = (64 + 4 + 1 + 8) * 1024;

    QProcess process;
    process.start("sh",
                  QStringList{"-c", QString("ulimit -v %1; exec \"$0\" \"$@\"").arg(kLimitKiB)} +
                      VornicTest::toolCommand() + arguments);
    QVERIFY(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (err.contains("AddressSanitizer"))
        QSKIP("the sanitizers need more address space than the limit leaves");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == status, qPrintable(err));
    QVERIFY2((out + err).contains(message), qPrintable(out + err));
    QVERIFY(*readFile("file.bin") == originalRom());
    QVERIFY(!QFile::exists("file.bin-journal"));
}

// One row for each command that takes --output; a.ips and a.bps are written by the test for every
// row, used or not.
void TestCliApplyPatches::noCopyOfAnInterruptedChange_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("apply") << QStringList{"apply", "physics:2", "200"};
    QTest::newRow("apply-ips") << QStringList{"apply-ips", "a.ips"};
    QTest::newRow("apply-bps") << QStringList{"apply-bps", "a.bps"};
}

// A ROM whose change a crash cut short (its first range landed, its second not) is part old,
// part new until its journal goes back: a copy of it is refused, and the journal stays.
void TestCliApplyPatches::noCopyOfAnInterruptedChange()
{
    QFETCH(QStringList, arguments);
    WorkingDirectory dir;
    const QByteArray& rom = originalRom();
    const QByteArray halfDone = changedAt(rom, 0x100, "\x2C\x01");
    writeFile("file.bin", halfDone);
    writeFile("a.ips", ips(ipsRecord(0x10, "\x01")));
    writeFile("a.bps", bps(halfDone, changedAt(halfDone, 0x10, "\x01")));
    const auto before = [&](qsizetype at) { return std::uint8_t(rom[at]); };
    const std::string journal = VornicTest::journalFileBytes(VornicTest::withRomChecksum(
        VornicTest::journalOf(VornicTest::identityAsTheToolSeesIt("file.bin"),
                              {{0x100, {before(0x100), before(0x101)}, {0x2C, 0x01}},
                               {0x200, {before(0x200)}, {std::uint8_t(~before(0x200))}}}),
        "file.bin"));
    writeFile("file.bin-journal", QByteArray::fromStdString(journal));

    const ToolOutcome outcome = runTool(arguments + QStringList{"--output", "new.bin"});

    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.contains("holds a change that was interrupted"), qPrintable(outcome.err));
    QVERIFY(!QFile::exists("new.bin"));
    QVERIFY(*readFile("file.bin") == halfDone);
    QVERIFY(QFile::exists("file.bin-journal"));
}

void TestCliApplyPatches::interruptedChangeIsPutBackWhole_data()
{
    QTest::addColumn<qsizetype>("headerSize");
    QTest::addColumn<bool>("ups");
    QTest::addColumn<QByteArray>("changed"); // the ROM as the patch makes it

    const QByteArray& rom = originalRom();
    const QByteArray scattered =
        changedAt(changedAt(rom, 0x1000, "\x01\x02"), 0x380000, "\x03\x04\x05");
    // Every byte from 2.5 MiB to 3.5 MiB moves by 64 KiB: one span of 1 MiB, read a piece at a
    // time, whose write the limit stops half-way.
    QByteArray moved = rom;
    std::rotate(moved.begin() + 0x280000, moved.begin() + 0x290000, moved.begin() + 0x380000);
    for (const qsizetype header : {qsizetype{0}, qsizetype{512}}) {
        const QByteArray beneath = header ? ", beneath a copier header" : "";
        QTest::addRow("BPS, scattered writes%s", beneath.constData())
            << header << false << scattered;
        QTest::addRow("BPS, a block moved%s", beneath.constData()) << header << false << moved;
        QTest::addRow("UPS, scattered writes%s", beneath.constData())
            << header << true << scattered;
    }
}

// A change that a crash cuts short in the middle of its writes to the ROM (here the file size
// limit ends the program at its first write past 3 MiB, once the journal is written) is put
// back whole by `recover`: its journal holds the bytes the ROM held and the CRC-32 of the
// whole file before the change, with or without a copier header.
void TestCliApplyPatches::interruptedChangeIsPutBackWhole()
{
    QFETCH(qsizetype, headerSize);
    QFETCH(bool, ups);
    QFETCH(QByteArray, changed);
    if (VornicTest::testsWindowsProgram())
        QSKIP("needs a file size limit, which the Windows program under Wine does not have");
    WorkingDirectory dir;
    const QByteArray& rom = originalRom();
    const QByteArray header(headerSize, '\x7E');
    writeFile("file.bin", header + rom);
    writeFile("a.bps", ups ? VornicTest::toQt(VornicEditor::encodeUps(VornicTest::toBytes(rom),
                                                                      VornicTest::toBytes(changed)))
                           : bps(rom, changed));

    const ToolOutcome cut = runTool({"apply-bps", "a.bps"}, {}, {}, [] {
        constexpr rlim_t kLimit = 3 << 20;
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{kLimit, kLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(cut.status, -1);
    QVERIFY(QFile::exists("file.bin-journal"));
    QVERIFY(*readFile("file.bin") != header + rom);

    const ToolOutcome recovered = runTool({"recover"});
    QVERIFY2(recovered.status == 0, qPrintable(recovered.err));
    QVERIFY2(recovered.out.startsWith("Put back the old bytes"), qPrintable(recovered.out));
    QVERIFY(*readFile("file.bin") == header + rom);
    QVERIFY(!QFile::exists("file.bin-journal"));
}

void TestCliApplyPatches::standardStreams_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    // The file the same command writes without -; none for an undo patch, applied back.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("asFile"); // that command
    QTest::addColumn<QByteArray>("rom");     // file.bin afterwards

    const QByteArray& rom = originalRom();
    const QByteArray changed = changedAt(rom, 0x3FFFF0, kTextModeBytes);
    const QByteArray patch = ips(ipsRecord(0x3FFFF0, kTextModeBytes));
    QTest::newRow("diff -o - --format ips")
        << QStringList{"diff", "file.bin", "changed.bin", "-o", "-", "--format", "ips"}
        << QByteArray() << "out.ips"
        << QStringList{"diff", "file.bin", "changed.bin", "-o", "out.ips"} << rom;
    QTest::newRow("diff -o - --format bps")
        << QStringList{"diff", "file.bin", "changed.bin", "-o", "-", "--format", "bps"}
        << QByteArray() << "out.bps"
        << QStringList{"diff", "file.bin", "changed.bin", "-o", "out.bps"} << rom;
    QTest::newRow("ips -o -") << QStringList{"ips", "physics:2", "10", "-o", "-"} << QByteArray()
                              << "out.ips" << QStringList{"ips", "physics:2", "10", "-o", "out.ips"}
                              << rom;
    QTest::newRow("bps -o -") << QStringList{"bps", "physics:2", "10", "-o", "-"} << QByteArray()
                              << "out.bps" << QStringList{"bps", "physics:2", "10", "-o", "out.bps"}
                              << rom;
    QTest::newRow("apply-ips - --output -") << QStringList{"apply-ips", "-", "--output", "-"}
                                            << patch << "changed.bin" << QStringList{} << rom;
    QTest::newRow("apply-bps - --undo-ips -")
        << QStringList{"apply-bps", "-", "--undo-ips", "-"} << bps(rom, changed) << QString()
        << QStringList{} << changed;
}

void TestCliApplyPatches::standardStreams()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, file);
    QFETCH(QStringList, asFile);
    QFETCH(QByteArray, rom);
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    writeFile("changed.bin", changedAt(originalRom(), 0x3FFFF0, kTextModeBytes));
    // Runs first to make the file to compare with. The commands named here write a patch and leave
    // the ROM alone, so the run under test starts from the same file.bin.
    if (!asFile.isEmpty())
        QCOMPARE(runTool(asFile).status, 0);

    const ToolOutcome outcome = runTool(arguments, {}, input);

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    // The bytes alone on standard output, the report on standard error.
    QVERIFY2(!outcome.err.isEmpty(), "no report on standard error");
    QVERIFY(*readFile("file.bin") == rom);
    if (!file.isEmpty()) {
        // outBytes holds the output as raw bytes; these streams carry CR LF and Ctrl+Z, which no
        // conversion to text may touch.
        QVERIFY(outcome.outBytes == *readFile(file));
        return;
    }
    // file.bin is patched at this point. Applying what came out on standard output must bring the
    // original back, which a damaged or mixed stream would not do.
    writeFile("undo.ips", outcome.outBytes);
    QCOMPARE(runTool({"apply-ips", "undo.ips"}).status, 0);
    QVERIFY(*readFile("file.bin") == originalRom());
}

void TestCliApplyPatches::fullStandardOutputFailsTheCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("ips -o -, a few bytes")
        << QStringList{"ips", "physics:2", "10", "-o", "-"} << QByteArray();
    // More than the stream's buffer holds: the write itself fails, not only the flush after.
    QTest::newRow("diff -o -, a patch of 64 KiB")
        << QStringList{"diff", "file.bin", "changed.bin", "-o", "-", "--format", "ips"}
        << QByteArray();
    QTest::newRow("apply-ips --output -, the whole patched ROM")
        << QStringList{"apply-ips", "-", "--output", "-"}
        << ips(ipsRecord(0x3FFFF0, kTextModeBytes));
}

// Standard output that is full: the command fails and says so, and the ROM is as it was.
void TestCliApplyPatches::fullStandardOutputFailsTheCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    if (!QFileInfo::exists("/dev/full") || VornicTest::testsWindowsProgram())
        QSKIP("needs /dev/full, a Linux device that is always full");
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    QByteArray changed = originalRom();
    for (qsizetype at = 0x1000; at < 0x11000; ++at)
        changed[at] = char(~changed[at]);
    writeFile("changed.bin", changed);

    const ToolOutcome outcome = runTool(arguments, "/dev/full", input);

    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.contains("standard output") &&
                 outcome.err.contains("No space left on device"),
             qPrintable(outcome.err));
    QVERIFY(*readFile("file.bin") == originalRom());
}

void TestCliApplyPatches::dryRunWritesNoCopy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Patches>("patches");

    const QByteArray& rom = originalRom();
    QTest::newRow("apply-ips") << QStringList{"apply-ips", "a.ips"}
                               << Patches{{"a.ips", ips(ipsRecord(0x10, "\x2C\x01"))}};
    QTest::newRow("apply-bps") << QStringList{"apply-bps", "a.bps"}
                               << Patches{{"a.bps", bps(rom, changedAt(rom, 0x10, "\x2C\x01"))}};
    QTest::newRow("apply") << QStringList{"apply", "physics:2", "200"} << Patches{};
}

// A dry run with --output checks the change and says so; it writes neither the ROM nor the
// copy.
void TestCliApplyPatches::dryRunWritesNoCopy()
{
    QFETCH(QStringList, arguments);
    QFETCH(Patches, patches);
    WorkingDirectory dir;
    writeFile("file.bin", originalRom());
    writePatches(patches);

    const ToolOutcome outcome =
        runTool(arguments + QStringList{"--dry-run", "--output", "new.bin"});

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QVERIFY2(outcome.out.contains("Dry run: ") &&
                 outcome.out.contains("nothing written to new.bin"),
             qPrintable(outcome.out));
    QVERIFY(!QFile::exists("new.bin"));
    QVERIFY(*readFile("file.bin") == originalRom());
}

// A record cannot start at 0x454F46, whose offset bytes read "EOF": the undo patch of a change
// from there starts a byte early, with the byte the ROM holds at 0x454F45.
void TestCliApplyPatches::undoPatchOfAChangeFrom0x454F46StartsAByteEarly()
{
    WorkingDirectory dir;
    QByteArray rom = varied(0x454F50);
    rom[0x454F45] = '\x5A';
    const QByteArray changed = changedAt(rom, 0x454F46, "\x01\x02\x03");
    writeFile("file.bin", rom);
    writeFile("a.bps", bps(rom, changed));

    const ToolOutcome outcome = runTool({"apply-bps", "a.bps", "--undo-ips", "undo.ips"});

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QVERIFY(*readFile("file.bin") == changed);
    const QByteArray undo = *readFile("undo.ips");
    QCOMPARE(undo.toHex(' '), ips(ipsRecord(0x454F45, rom.mid(0x454F45, 4))).toHex(' '));
    QVERIFY(VornicTest::applyIps(changed, undo) == rom);
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included below because a class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCliApplyPatches)
#include "tst_cli_apply_patches.moc"
