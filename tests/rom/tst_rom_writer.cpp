#include "checksum/checksums.h"
#include "rom/rom_writer.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/unprivileged.h"

#include <QtTest>

#include <span>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace VornicEditor;
using VornicTest::FaultyFileIo;
using VornicTest::readFile;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;
using Call = FaultyFileIo::Call;

namespace
{

QByteArray filled(int size, char byte)
{
    return QByteArray(size, byte);
}

// Takes base by value, so the caller's array stays as it was. As many bytes are taken out as are
// put in, so the size holds as long as the range lies inside base.
QByteArray withBytes(QByteArray base, int at, const QByteArray& bytes)
{
    base.replace(at, bytes.size(), bytes);
    return base;
}

// What a writer told of its progress, in order, and whether anything came after finished().
class RecordedProgress final : public RomProgress
{
public:
    struct Told {
        RomStage stage;
        std::size_t done;
        std::size_t total;
    };
    void tell(RomStage stage, std::size_t done, std::size_t total) noexcept override
    {
        toldAfterFinished = toldAfterFinished || finishedCount > 0;
        told.push_back({stage, done, total});
    }
    void finished() noexcept override { ++finishedCount; }

    // The stages in the order first told, each with the last count it reached; false when a
    // stage's count ever went back or past its total.
    bool stages(QList<QPair<int, std::size_t>>& reached) const
    {
        for (const Told& step : told) {
            if (step.done > step.total)
                return false;
            if (reached.isEmpty() || reached.back().first != int(step.stage))
                reached.append({int(step.stage), 0});
            else if (step.done <= reached.back().second)
                return false;
            reached.back().second = step.done;
        }
        return true;
    }

    std::vector<Told> told;
    int finishedCount = 0;
    bool toldAfterFinished = false;
};

// Ten thousand one-byte writes, too far apart to share a span.
constexpr int kSpreadWrites = 10000;
constexpr int kSpreadGap = 100;

std::vector<RomBytes> spreadWrites(const std::vector<std::uint8_t>& bytes)
{
    std::vector<RomBytes> writes;
    writes.reserve(kSpreadWrites);
    for (int i = 0; i < kSpreadWrites; ++i)
        writes.push_back({i * kSpreadGap, std::span(bytes).subspan(std::size_t(i), 1)});
    return writes;
}

} // namespace

class TestRomWriter final : public QObject
{
    Q_OBJECT

private slots:
    void recoverCommandNamesTheRomWhole_data();
    void recoverCommandNamesTheRomWhole();
    void writesLowOrderBytesInPlace_data();
    void writesLowOrderBytesInPlace();
    void refusesAndLeavesFileAsItWas_data();
    void refusesAndLeavesFileAsItWas();
    void laterWritesSeeEarlierOnes();
    void rangesLandInTheirOrderWhateverTheirPlace_data();
    void rangesLandInTheirOrderWhateverTheirPlace();
    void failurePartWayPutsBytesBack_data();
    void failurePartWayPutsBytesBack();
    void partialTransfers_data();
    void partialTransfers();
    void refusesWhenBytesAreNotTheExpectedOnes_data();
    void refusesWhenBytesAreNotTheExpectedOnes();
    void takesTheCallersChecksumOnlyOfTheFileItRead_data();
    void takesTheCallersChecksumOnlyOfTheFileItRead();
    void refusesUnwritableFileForRealWhenNotRoot();
    void permissionDeniedSaysWhatToDo_data();
    void permissionDeniedSaysWhatToDo();
    void dryRunReadsButWritesNothing_data();
    void dryRunReadsButWritesNothing();
    void progressIsToldInBatchesAndEndsOnEveryWayOut_data();
    void progressIsToldInBatchesAndEndsOnEveryWayOut();
    void putBackTellsItsProgress();
    void escapesControlCharactersInNames();
    void findsFileInWorkingDirectoryAtEachCall();
    void flushesTheFolderOfTheRomNotTheWorkingOne();
};

// The type given to addColumn must match the one QFETCH asks for, and each row must fill the
// columns in this order.
void TestRomWriter::writesLowOrderBytesInPlace_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("96 in one byte") << 96 << 1 << QByteArray("\x60", 1);
    QTest::newRow("255 in one byte") << 255 << 1 << QByteArray("\xFF", 1);
    // 256 is 0x0100, so one byte keeps 0x00 and the 1 is lost without an error. The explicit
    // length is needed because a zero byte would otherwise end the literal.
    QTest::newRow("256 in one byte keeps the low byte") << 256 << 1 << QByteArray("\x00", 1);
    QTest::newRow("256 in two bytes") << 256 << 2 << QByteArray("\x00\x01", 2);
    // 300 is 0x012C: the low byte 0x2C goes to the lower offset, then 0x01.
    QTest::newRow("300 in two bytes") << 300 << 2 << QByteArray("\x2C\x01", 2);
    QTest::newRow("65535 in two bytes") << 65535 << 2 << QByteArray("\xFF\xFF", 2);
    QTest::newRow("0x1234 in two bytes") << 0x1234 << 2 << QByteArray("\x34\x12", 2);
    QTest::newRow("0x1234 in one byte") << 0x1234 << 1 << QByteArray("\x34", 1);
    // A file opened in text mode would turn 0x0A into 0x0D 0x0A on Windows, shifting what follows.
    QTest::newRow("line feed stays one byte") << 10 << 1 << QByteArray("\x0A", 1);
    QTest::newRow("three bytes") << 0x123456 << 3 << QByteArray("\x56\x34\x12", 3);
    // -2 is 0xFFFFFFFE in 32 bits, so the low byte 0xFE comes first and the three sign bytes
    // follow.
    QTest::newRow("four bytes of a negative value") << -2 << 4 << QByteArray("\xFE\xFF\xFF\xFF", 4);
}

// The write starts at offset 4 of 16, and the longest row ends at offset 7, so there are untouched
// bytes on both sides. Comparing the whole file shows a byte written too far, too early or too
// many.
void TestRomWriter::writesLowOrderBytesInPlace()
{
    QFETCH(int, value);
    QFETCH(int, count);
    QFETCH(QByteArray, expected);
    WorkingDirectory dir;
    const QByteArray before = filled(16, '\xAA');
    writeFile("file.bin", before);

    RomReport report;
    QCOMPARE(Write_Bytes(value, count, 4, &report), 0);
    QVERIFY2(report.ok(), report.message().c_str());

    QCOMPARE(*readFile("file.bin"), withBytes(before, 4, expected));
}

void TestRomWriter::refusesAndLeavesFileAsItWas_data()
{
    QTest::addColumn<QString>("setup"); // what stands under the name file.bin
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("failOpenWith"); // errno the seam gives the open, 0 for none
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("messagePart");

    // The error travels through the table as an int, so the enum needs no registration with Qt's
    // meta-type system.
    const auto code = [](RomError e) { return static_cast<int>(e); };
    QTest::newRow("no file") << "none" << 0 << 1 << 0 << 0 << code(RomError::CannotOpen)
                             << "No such file or directory";
    QTest::newRow("a directory") << "directory" << 0 << 1 << 0 << 0 << code(RomError::CannotOpen)
                                 << "Is a directory";
    // The errno comes from the seam because root could open a read-only file anyway;
    // refusesUnwritableFileForRealWhenNotRoot covers the real permission.
    QTest::newRow("not writable") << "file" << 16 << 1 << 0 << EACCES << code(RomError::CannotOpen)
                                  << "Permission denied";
    QTest::newRow("offset past the end")
        << "file" << 16 << 1 << 100 << 0 << code(RomError::TooSmall)
        << "smaller than the patch needs";
    // Offsets in a 16-byte file run from 0 to 15, so one byte at 16 would need 17 bytes and make
    // the file grow.
    QTest::newRow("write exactly at the end")
        << "file" << 16 << 1 << 16 << 0 << code(RomError::TooSmall)
        << "may not be the right ROM image";
    // The start is inside the file but the end is not: 15 + 2 = 17, one more than the 16 bytes
    // there. A check of the offset alone would let this through.
    QTest::newRow("two bytes over the last byte")
        << "file" << 16 << 2 << 15 << 0 << code(RomError::TooSmall) << "The file has 16 bytes";
    QTest::newRow("empty file") << "file" << 0 << 1 << 0 << 0 << code(RomError::TooSmall)
                                << "The file has 0 bytes";
    QTest::newRow("no bytes") << "file" << 16 << 0 << 0 << 0 << code(RomError::BadByteCount)
                              << "1 to 4 bytes";
    QTest::newRow("five bytes") << "file" << 16 << 5 << 0 << 0 << code(RomError::BadByteCount)
                                << "1 to 4 bytes";
    QTest::newRow("negative offset")
        << "file" << 16 << 1 << -1 << 0 << code(RomError::NegativeOffset) << "before the beginning";
}

void TestRomWriter::refusesAndLeavesFileAsItWas()
{
    QFETCH(QString, setup);
    QFETCH(int, size);
    QFETCH(int, count);
    QFETCH(int, location);
    QFETCH(int, failOpenWith);
    QFETCH(int, error);
    QFETCH(QString, messagePart);
    WorkingDirectory dir;
    const QByteArray before = filled(size, '\x5A');
    if (setup == "file")
        writeFile("file.bin", before);
    else if (setup == "directory")
        QVERIFY(QDir().mkdir("file.bin"));

    FaultyFileIo io(failOpenWith ? Call::Open : Call::None, 0, failOpenWith);
    const RomWrite write{0x1234, count, location};
    const RomReport report = writeRom(std::span(&write, 1), {.io = &io});

    QCOMPARE(static_cast<int>(report.error), error);
    const QString message = QString::fromStdString(report.message());
    QVERIFY2(message.contains(messagePart), qPrintable(message));
    QVERIFY2(message.contains("file.bin") && message.contains("Nothing was written"),
             qPrintable(message));
    QCOMPARE(io.writes, 0);
    QCOMPARE(io.closes, io.opens);
    if (setup == "file")
        QCOMPARE(*readFile("file.bin"), before);
    else if (setup == "none")
        QVERIFY(!QFileInfo::exists("file.bin"));
    else
        QVERIFY(QFileInfo("file.bin").isDir());
}

// Writes apply in list order, so the later one wins where they overlap. Bytes 2 and 3 go from 00
// 00 to 11 11, then 11 22, then 33 22.
void TestRomWriter::laterWritesSeeEarlierOnes()
{
    WorkingDirectory dir;
    writeFile("file.bin", filled(8, '\0'));

    const std::vector<RomWrite> overlapping{{0x1111, 2, 2}, {0x22, 1, 3}, {0x33, 1, 2}};
    QVERIFY(writeRom(overlapping).ok());
    QCOMPARE(*readFile("file.bin"), QByteArray("\0\0\x33\x22\0\0\0\0", 8));

    // One write per call, each its own open and close, gives the same bytes.
    QCOMPARE(Write_Bytes(0x44, 1, 5), 0);
    QCOMPARE(Write_Bytes(0x55, 1, 5), 0);
    QCOMPARE(readFile("file.bin")->at(5), '\x55');
}

void TestRomWriter::rangesLandInTheirOrderWhateverTheirPlace_data()
{
    // Each write as "offset:bytes", in the order given. Writes in file order are worked out
    // span after span, the others through a list of their spans: both must land each write
    // after the ones before it, and report what each found there.
    QTest::addColumn<QStringList>("writes");
    QTest::newRow("in file order, each its own span")
        << QStringList{"0:0102", "200:03", "400:0405"};
    QTest::newRow("in file order, close ones sharing spans")
        << QStringList{"0:01", "10:02", "100:03", "110:04", "500:05"};
    QTest::newRow("in file order, a long one under the next")
        << QStringList{"20:" + QString(80, 'A'), "30:05", "60:06", "300:07"};
    QTest::newRow("one offset twice") << QStringList{"3:01", "3:02", "4:03"};
    QTest::newRow("out of order, across spans") << QStringList{"400:04", "0:01", "200:03", "10:02"};
    QTest::newRow("out of order, overlapping in a span")
        << QStringList{"10:010203", "5:090909090909", "11:07", "600:08", "8:0A"};
}

void TestRomWriter::rangesLandInTheirOrderWhateverTheirPlace()
{
    QFETCH(QStringList, writes);
    WorkingDirectory dir;
    QByteArray rom(1024, '\0');
    for (int i = 0; i < rom.size(); ++i)
        rom[i] = static_cast<char>(i % 251);
    writeFile("file.bin", rom);

    std::vector<QByteArray> bytes;
    std::vector<RomBytes> list;
    bytes.reserve(std::size_t(writes.size()));
    for (const QString& write : writes) {
        const QStringList parts = write.split(':');
        bytes.push_back(QByteArray::fromHex(parts[1].toLatin1()));
        list.push_back({parts[0].toInt(),
                        std::span(reinterpret_cast<const std::uint8_t*>(bytes.back().constData()),
                                  std::size_t(bytes.back().size()))});
    }
    const RomReport report = writeRomBytes(list, {.sync = false});
    QVERIFY2(report.ok(), report.message().c_str());

    // The same writes made one after another in memory.
    QByteArray expected = rom;
    QCOMPARE(report.rangeChanges.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const RomRangeChange change = report.rangeChanges[i];
        const QByteArray& after = bytes[i];
        QCOMPARE(change.offset, list[i].offset);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(change.before.data()),
                            qsizetype(change.before.size())),
                 expected.mid(list[i].offset, after.size()));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(change.after.data()),
                            qsizetype(change.after.size())),
                 after);
        expected.replace(list[i].offset, after.size(), after);
    }
    QCOMPARE(*readFile("file.bin"), expected);
}

void TestRomWriter::failurePartWayPutsBytesBack_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("failedWrite");

    // Four writes, the second of them over bytes the first one changed, as a kill switch that
    // patches neighbouring instructions would; the others far apart. The ROM is written a
    // span at a time in file order: the write at 100, the two at 400 as one, the one at 1000.
    // The journal's own write and sync come first, so the ROM's writes are the second to
    // fourth and its sync the second. A span's failure is told of its first write.
    const auto c = [](Call call) { return static_cast<int>(call); };
    const int writeFailed = static_cast<int>(RomError::WriteFailed);
    QTest::newRow("first write") << c(Call::Write) << 1 << writeFailed << 2;
    QTest::newRow("second write, of two that overlap") << c(Call::Write) << 2 << writeFailed << 0;
    QTest::newRow("third write") << c(Call::Write) << 3 << writeFailed << 3;
    // The old bytes are read in file order, once for the two writes that overlap.
    QTest::newRow("last read") << c(Call::Read) << 2 << static_cast<int>(RomError::ReadFailed) << 3;
    // Then the whole file, for the CRC-32 the journal keeps: no write is to blame.
    QTest::newRow("read for the CRC-32")
        << c(Call::Read) << 3 << static_cast<int>(RomError::ChecksumFailed) << 0;
    QTest::newRow("sync") << c(Call::Sync) << 1 << static_cast<int>(RomError::SyncFailed) << 3;
}

void TestRomWriter::failurePartWayPutsBytesBack()
{
    QFETCH(int, call);
    QFETCH(int, nth);
    QFETCH(int, error);
    QFETCH(int, failedWrite);
    WorkingDirectory dir;
    QByteArray before(1024, '\0');
    for (int i = 0; i < before.size(); ++i)
        before[i] = static_cast<char>(i * 7);
    writeFile("file.bin", before);

    const std::vector<RomWrite> writes{
        {0x82, 1, 400}, {0x1234, 2, 400}, {0x00, 1, 100}, {0xEA, 1, 1000}};
    FaultyFileIo io(static_cast<Call>(call), nth, ENOSPC);
    const RomReport report = writeRom(writes, {.io = &io});

    QCOMPARE(static_cast<int>(report.error), error);
    QCOMPARE(report.failedWrite, static_cast<std::size_t>(failedWrite));
    QVERIFY(report.restored);
    QCOMPARE(*readFile("file.bin"), before);
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
    QCOMPARE(io.closes, io.opens);
    const QString message = QString::fromStdString(report.message());
    QVERIFY2(message.contains("No space left on device"), qPrintable(message));
    QVERIFY2(message.contains("file is as it was") || message.contains("Nothing was written"),
             qPrintable(message));
}

void TestRomWriter::partialTransfers_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("partial");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("lands"); // the change goes through in the end
    QTest::addColumn<QString>("messagePart");

    const auto c = [](Call call) { return static_cast<int>(call); };
    const auto p = [](FaultyFileIo::Partial partial) { return static_cast<int>(partial); };
    using P = FaultyFileIo::Partial;
    // The ROM's first write is the call's second write: the journal's comes first.
    QTest::newRow("two-byte write lands one byte, then fails")
        << c(Call::Write) << 1 << p(P::LandThenFail) << 1 << false
        << "Writing at 0x28 (write 1 of 2) failed: Input/output error.\nThe bytes already "
           "changed were put back: the file is as it was.";
    QTest::newRow("short write is carried on, not taken for whole")
        << c(Call::Write) << 1 << p(P::Short) << 1 << true << "";
    QTest::newRow("zero-byte write counts as a full disk")
        << c(Call::Write) << 2 << p(P::Short) << 0 << false
        << "Writing at 0x3E8 (write 2 of 2) failed: No space left on device.\nThe bytes already "
           "changed were put back";
    QTest::newRow("short read is carried on")
        << c(Call::Read) << 0 << p(P::Short) << 1 << true << "";
    QTest::newRow("short journal write is carried on")
        << c(Call::Write) << 0 << p(P::Short) << 3 << true << "";
    QTest::newRow("journal write lands part, then fails: on without a journal")
        << c(Call::Write) << 0 << p(P::LandThenFail) << 5 << true
        << "Crash protection was off for this change: file.bin-journal cannot be created "
           "(Input/output error).";
    QTest::newRow("journal cannot be created: on without a journal")
        << c(Call::Create) << 0 << p(P::None) << 0 << true
        << "Crash protection was off for this change: file.bin-journal cannot be created "
           "(Input/output error).";
}

void TestRomWriter::partialTransfers()
{
    QFETCH(int, call);
    QFETCH(int, nth);
    QFETCH(int, partial);
    QFETCH(int, bytes);
    QFETCH(bool, lands);
    QFETCH(QString, messagePart);
    WorkingDirectory dir;
    // Two writes far enough apart to be written with a call each.
    const QByteArray before = filled(1024, '\x5A');
    writeFile("file.bin", before);

    FaultyFileIo io(static_cast<Call>(call), nth, EIO);
    io.partial = static_cast<FaultyFileIo::Partial>(partial);
    io.partialBytes = static_cast<std::size_t>(bytes);
    const std::vector<RomWrite> writes{{0x1234, 2, 40}, {0xEA, 1, 1000}};
    const RomReport report = writeRom(writes, {.io = &io});

    QCOMPARE(report.ok(), lands);
    const QByteArray after = withBytes(withBytes(before, 40, "\x34\x12"), 1000, "\xEA");
    QCOMPARE(*readFile("file.bin"), lands ? after : before);
    const QString message = QString::fromStdString(
        lands ? (report.notices().empty() ? std::string() : report.notices().front())
              : report.message());
    QVERIFY2(messagePart.isEmpty() ? message.isEmpty() : message.contains(messagePart),
             qPrintable(message));
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
    QCOMPARE(io.closes, io.opens);
}

// Expected bytes come in file order, low byte first, with four slots per write whatever its
// byteCount. The ff and 00 fillers after the counted bytes must not matter.
void TestRomWriter::refusesWhenBytesAreNotTheExpectedOnes_data()
{
    QTest::addColumn<QByteArray>("expected"); // four bytes per write
    QTest::addColumn<int>("failedWrite");     // -1: the change goes through

    // The file holds 0x5A everywhere; only each write's first byteCount bytes count.
    QTest::newRow("both as expected") << QByteArray::fromHex("5a5a0000 5affffff") << -1;
    QTest::newRow("second differs") << QByteArray::fromHex("5a5a0000 5b000000") << 1;
    // The first write covers two bytes, and its second slot says 00 where the file has 5A.
    // Checking just the low byte would miss it.
    QTest::newRow("high byte of the first differs")
        << QByteArray::fromHex("5a000000 5a000000") << 0;
}

void TestRomWriter::refusesWhenBytesAreNotTheExpectedOnes()
{
    QFETCH(QByteArray, expected);
    QFETCH(int, failedWrite);
    WorkingDirectory dir;
    const QByteArray before = filled(64, '\x5A');
    writeFile("file.bin", before);

    RomWriteOptions options;
    // expectedBefore is matched to the writes by position, so entry w must be pushed in the order
    // of the list below. For w = 1 the slots are bytes 4 to 7 of the row.
    for (int w = 0; w < 2; ++w) {
        std::array<std::uint8_t, 4> bytes{};
        for (int b = 0; b < 4; ++b)
            bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(expected[w * 4 + b]);
        options.expectedBefore.push_back(bytes);
    }
    const std::vector<RomWrite> writes{{0x1234, 2, 40}, {0xEA, 1, 63}};
    const RomReport report = writeRom(writes, options);

    if (failedWrite < 0) {
        QVERIFY2(report.ok(), report.message().c_str());
        return;
    }
    QCOMPARE(report.error, RomError::Unexpected);
    QCOMPARE(report.failedWrite, static_cast<std::size_t>(failedWrite));
    // The offset is that of the write, 40 or 63, not of the byte that differs: in the third row
    // that byte is at 41.
    QCOMPARE(report.failedOffset, writes[static_cast<std::size_t>(failedWrite)].offset);
    QVERIFY(QString::fromStdString(report.message()).contains("Nothing was written"));
    QCOMPARE(*readFile("file.bin"), before);
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
}

// A caller that read the whole file and took its CRC-32 (apply-bps) hands both over; the
// journal keeps that CRC-32 without a second read of the file, but only when the file is as
// the caller read it where the change reads it under the lock. The CRC-32 handed over here is
// none of the file's, so that the journal tells which one it kept.
void TestRomWriter::takesTheCallersChecksumOnlyOfTheFileItRead_data()
{
    QTest::addColumn<int>("changedAt"); // a byte of what the caller read that differs; -1: none
    QTest::addColumn<int>("sizeDifference");
    QTest::addColumn<bool>("taken");

    QTest::newRow("as read") << -1 << 0 << true;
    QTest::newRow("a byte the change overwrites differs") << 100 << 0 << false;
    QTest::newRow("a byte it carries between two writes differs") << 903 << 0 << false;
    QTest::newRow("another size") << -1 << 1 << false;
}

void TestRomWriter::takesTheCallersChecksumOnlyOfTheFileItRead()
{
    QFETCH(int, changedAt);
    QFETCH(int, sizeDifference);
    QFETCH(bool, taken);
    WorkingDirectory dir;
    QByteArray rom(1024, '\0');
    for (int i = 0; i < rom.size(); ++i)
        rom[i] = static_cast<char>(i * 13 + 5);
    writeFile("file.bin", rom);
    std::vector<std::uint8_t> asRead(rom.begin(), rom.end());
    asRead.resize(asRead.size() + std::size_t(sizeDifference));
    if (changedAt >= 0)
        asRead[std::size_t(changedAt)] ^= 0xFF;
    constexpr std::uint32_t kHandedOver = 0x0BADF00D;

    // The ROM's writes fail for good, so that the journal stays to be read.
    const std::vector<RomWrite> writes{{0x11, 1, 100}, {0x22, 1, 900}, {0x33, 1, 910}};
    FaultyFileIo io(Call::Write, 0, EIO, true);
    io.failOnlyOn = "file.bin";
    const RomReport report =
        writeRom(writes, {.io = &io, .romAsRead = asRead, .romAsReadChecksum = kHandedOver});
    QCOMPARE(report.error, RomError::WriteFailed);
    QVERIFY(report.journalKept);

    // One read a span, and the whole file once more unless the CRC-32 was taken.
    QCOMPARE(io.log.count("read file.bin") == 2, taken);
    RomFileStatus status;
    QCOMPARE(systemFileIo().statusOfPath("file.bin", status), 0);
    const JournalFile journal = readJournal(systemFileIo(), "file.bin-journal", status);
    QVERIFY(journal.journal);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(rom.constData()),
                          std::size_t(rom.size()));
    QCOMPARE(journal.journal->romChecksum, taken ? kHandedOver : crc32Of(bytes));
}

void TestRomWriter::refusesUnwritableFileForRealWhenNotRoot()
{
    // Root may write any file: as root, this runs as an unprivileged user.
    if (VornicTest::runningAsRoot()) {
        // The name is passed as text, so it must change along with the slot's name.
        const QString failure =
            VornicTest::failureAsUnprivilegedUser("refusesUnwritableFileForRealWhenNotRoot");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    WorkingDirectory dir;
    writeFile("file.bin", filled(16, '\x11'));
    // With just the owner's read bit left, the system itself refuses the open for writing, with no
    // seam involved.
    QVERIFY(QFile::setPermissions("file.bin", QFile::ReadOwner));

    RomReport report;
    QVERIFY(Write_Bytes(1, 1, 0, &report) != 0);
    QVERIFY(QString::fromStdString(report.message()).contains("Permission denied"));
    QCOMPARE(*readFile("file.bin"), filled(16, '\x11'));
}

// "Permission denied" alone does not say whether the ROM is the user's own: it is followed by
// how to make it writable, or whose it is. The seam refuses the open as the system would for a
// user without the right to write, whoever runs the test; the file's owner and mode are real.
void TestRomWriter::permissionDeniedSaysWhatToDo_data()
{
    QTest::addColumn<QString>("file");   // "mine, read-only", "mine, writable" or "another's"
    QTest::addColumn<QString>("reason"); // ROM: the ROM's full path; OWNER: its owner's name

    QTest::newRow("mine, read-only")
        << "mine, read-only"
        << "Permission denied: the file is read-only; make it writable (chmod u+w ROM), then "
           "try again.";
    // Denied all the same (an access list, say): nothing is guessed.
    QTest::newRow("mine, writable") << "mine, writable"
                                    << "Permission denied.";
    QTest::newRow("another user's")
        << "another's"
        << "Permission denied: the file belongs to OWNER, who has not let you write it; ask "
           "them to, or work on a copy of your own.";
}

void TestRomWriter::permissionDeniedSaysWhatToDo()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    WorkingDirectory dir;
    std::string rom = "file.bin";
    if (file == "another's" && !VornicTest::runningAsRoot()) {
        rom = "/etc/passwd"; // root's: the seam keeps it from being written
    } else {
        writeFile("file.bin", filled(16, '\x11'));
        if (file == "mine, read-only")
            QVERIFY(QFile::setPermissions("file.bin", QFile::ReadOwner));
        if (file == "another's")
            QVERIFY(::chown("file.bin", 65534, 65534) == 0);
    }
    struct stat st = {};
    QCOMPARE(::stat(rom.c_str(), &st), 0);
    const QString full = rom.front() == '/' ? QString::fromStdString(rom)
                                            : QDir::current().absoluteFilePath("file.bin");
    reason.replace("ROM", full).replace("OWNER", QString::fromStdString(userName(st.st_uid)));

    FaultyFileIo io(Call::Open, 0, EACCES);
    const RomWrite write{1, 1, 0};
    RomWriteOptions options;
    options.path = rom;
    options.io = &io;
    const RomReport report = writeRom(std::span(&write, 1), options);
    QCOMPARE(int(report.error), int(RomError::CannotOpen));
    const QStringList lines = QString::fromStdString(report.message()).split('\n');
    QVERIFY2(lines.size() > 1 && lines[1] == reason, qPrintable(lines.join('\n')));
}

void TestRomWriter::progressIsToldInBatchesAndEndsOnEveryWayOut_data()
{
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<int>("romSize");
    QTest::addColumn<int>("failingWrite"); // the nth write call fails with EIO; -1: none
    QTest::addColumn<int>("readTo");       // what reading reached; -1: it was never told
    QTest::addColumn<int>("writtenTo");    // the same for writing
    QTest::addColumn<bool>("lands");

    const int size = kSpreadWrites * kSpreadGap;
    QTest::newRow("a change that lands")
        << false << size << -1 << kSpreadWrites << kSpreadWrites << true;
    QTest::newRow("a dry run reads, writes nothing")
        << true << size << -1 << kSpreadWrites << -1 << true;
    // The journal takes the first write call; the 5000th of the ROM's writes fails, the
    // bytes go back, and what was shown goes all the same.
    QTest::newRow("a write that fails part-way")
        << false << size << 5000 << kSpreadWrites << 4096 << false;
    QTest::newRow("refused before anything is read")
        << false << size / 2 << -1 << -1 << -1 << false;
}

void TestRomWriter::progressIsToldInBatchesAndEndsOnEveryWayOut()
{
    QFETCH(bool, dryRun);
    QFETCH(int, romSize);
    QFETCH(int, failingWrite);
    QFETCH(int, readTo);
    QFETCH(int, writtenTo);
    QFETCH(bool, lands);
    WorkingDirectory dir;
    const QByteArray before = filled(romSize, '\x11');
    writeFile("file.bin", before);
    const std::vector<std::uint8_t> bytes(kSpreadWrites, 0x22);

    FaultyFileIo io(failingWrite < 0 ? Call::None : Call::Write, std::max(failingWrite, 0), EIO);
    RecordedProgress progress;
    const RomReport report =
        writeRomBytes(spreadWrites(bytes), {.dryRun = dryRun, .io = &io, .progress = &progress});

    QCOMPARE(report.ok(), lands);
    QCOMPARE(progress.finishedCount, 1);
    QVERIFY(!progress.toldAfterFinished);
    QList<QPair<int, std::size_t>> reached;
    QVERIFY2(progress.stages(reached), "a count went back or past its total");
    QList<QPair<int, std::size_t>> expected;
    if (readTo >= 0)
        expected.append({int(RomStage::Reading), std::size_t(readTo)});
    if (writtenTo >= 0)
        expected.append({int(RomStage::Writing), std::size_t(writtenTo)});
    QCOMPARE(reached, expected);
    // A batch at a time, not a call per write.
    QVERIFY(progress.told.size() <= 2 * (kSpreadWrites / 4096 + 1));
    if (!lands || dryRun)
        QCOMPARE(*readFile("file.bin"), before);
}

// A journal left by a change that could not put its bytes back itself: the recovery that puts
// them back tells its progress range by range, and ends it.
void TestRomWriter::putBackTellsItsProgress()
{
    WorkingDirectory dir;
    const QByteArray before = filled(kSpreadWrites * kSpreadGap, '\x11');
    writeFile("file.bin", before);
    const std::vector<std::uint8_t> bytes(kSpreadWrites, 0x22);
    {
        FaultyFileIo io(Call::Write, 5000, EIO, true);
        const RomReport failed = writeRomBytes(spreadWrites(bytes), {.io = &io});
        QVERIFY(failed.journalKept);
    }
    RecordedProgress progress;
    const RomReport report = recoverRom({.progress = &progress});

    QVERIFY2(report.ok(), report.message().c_str());
    QCOMPARE(report.journal, JournalFound::Recovered);
    QCOMPARE(*readFile("file.bin"), before);
    QList<QPair<int, std::size_t>> reached;
    QVERIFY(progress.stages(reached));
    QCOMPARE(reached, (QList<QPair<int, std::size_t>>{
                          {int(RomStage::PuttingBack), std::size_t(kSpreadWrites)}}));
    QCOMPARE(progress.finishedCount, 1);
    QVERIFY(!progress.toldAfterFinished);
}

void TestRomWriter::dryRunReadsButWritesNothing_data()
{
    QTest::addColumn<int>("failWritableCheck"); // errno the seam gives the writable check
    QTest::addColumn<bool>("readOnlyMode");     // the file's mode lacks its owner's write bit
    QTest::addColumn<QString>("notice");        // ROM: the ROM's full path

    QTest::newRow("writable") << 0 << false << "";
    // As root no file is unwritable for real; the seam says what a read-only ROM would.
    QTest::newRow("denied, the mode writable")
        << EACCES << false
        << "A real change would be refused: file.bin cannot be opened for writing "
           "(Permission denied).";
    QTest::newRow("read-only ROM")
        << EACCES << true
        << "A real change would be refused: file.bin cannot be opened for writing "
           "(Permission denied): the file is read-only; make it writable (chmod u+w ROM), "
           "then try again.";
    QTest::newRow("read-only file system")
        << EROFS << false
        << "A real change would be refused: file.bin cannot be opened for writing "
           "(Read-only file system).";
}

void TestRomWriter::dryRunReadsButWritesNothing()
{
    QFETCH(int, failWritableCheck);
    QFETCH(bool, readOnlyMode);
    QFETCH(QString, notice);
    WorkingDirectory dir;
    writeFile("file.bin", QByteArray("\x01\x02\x03\x04", 4));
    if (readOnlyMode)
        QVERIFY(QFile::setPermissions("file.bin", QFile::ReadOwner));
    notice.replace("ROM", QDir::current().absoluteFilePath("file.bin"));

    // Opening for writing would fail too: a dry run must never try it.
    FaultyFileIo io(failWritableCheck ? Call::CheckWritable : Call::None, 0, failWritableCheck);
    const std::vector<RomWrite> writes{{0xBBAA, 2, 1}};
    const RomReport report = writeRom(writes, {.dryRun = true, .io = &io});

    QVERIFY2(report.ok(), report.message().c_str());
    QCOMPARE(report.changes.size(), std::size_t{1});
    QCOMPARE(report.changes[0].before[0], std::uint8_t{0x02});
    QCOMPARE(report.changes[0].before[1], std::uint8_t{0x03});
    QCOMPARE(report.changes[0].after[0], std::uint8_t{0xAA});
    QCOMPARE(io.writes, 0);
    QCOMPARE(io.syncs, 0);
    QVERIFY2(!io.log.contains("open file.bin") && io.log.contains("openread file.bin"),
             qPrintable(io.log.join(", ")));
    QCOMPARE(io.closes, io.opens);
    const std::vector<std::string> notices = report.notices();
    QCOMPARE(notices.empty() ? QString() : QString::fromStdString(notices.front()), notice);
    QCOMPARE(*readFile("file.bin"), QByteArray("\x01\x02\x03\x04", 4));
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
}

// A file name may carry terminal commands: ESC [2J clears the screen, and C2 9B is the UTF-8 form
// of U+009B, a one-character ESC [. Printed raw, they would act on the terminal showing the
// message. The report is filled in by hand, so no such file has to exist.
void TestRomWriter::escapesControlCharactersInNames()
{
    RomReport report;
    report.error = RomError::CannotOpen;
    report.systemError = ENOENT;
    report.path = "rom\r\x1B[2Jname\x7F\xC2\x9B.bin";
    const std::string message = report.message();
    // Just the first line is compared, as it holds the name.
    QCOMPARE(QString::fromStdString(message).section('\n', 0, 0),
             QString("Cannot write rom\\x0D\\x1B[2Jname\\x7F\\u009B.bin:"));
    // Names in other scripts stay as they are.
    QCOMPARE(printableName("Vörnic ROM.bin"), std::string("Vörnic ROM.bin"));
}

// The name is relative and must be resolved at each call. A path or descriptor kept from the first
// call would send the 8 into the first directory's file.
void TestRomWriter::findsFileInWorkingDirectoryAtEachCall()
{
    WorkingDirectory first;
    writeFile("file.bin", filled(4, '\0'));
    QCOMPARE(Write_Bytes(7, 1, 0), 0);
    {
        WorkingDirectory second; // holds no file.bin
        QCOMPARE(Write_Bytes(8, 1, 0), static_cast<int>(RomError::CannotOpen));
        QVERIFY(!QFileInfo::exists("file.bin"));
    }
    // The full path reaches the first file whatever the current directory is; 7 shows that the
    // second call did not touch it.
    QCOMPARE(readFile(first.filePath("file.bin"))->at(0), '\x07');
}

// The journal's name must reach the disk in the folder that holds it, beside the ROM. Here the
// working directory, apart from the ROM's path, cannot be opened (it may be passed through but
// not listed), so a flush of it fails where a flush of the ROM's folder does not.
void TestRomWriter::flushesTheFolderOfTheRomNotTheWorkingOne()
{
#ifndef Q_OS_UNIX
    QSKIP("modes are a POSIX matter");
#else
    // Root may open any folder: as root, this runs as an unprivileged user.
    if (VornicTest::runningAsRoot()) {
        const QString failure =
            VornicTest::failureAsUnprivilegedUser("flushesTheFolderOfTheRomNotTheWorkingOne");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    WorkingDirectory dir;
    QVERIFY(QDir().mkdir("roms") && QDir().mkdir("work"));
    writeFile("roms/file.bin", filled(16, '\x11'));
    const std::string rom = dir.filePath("roms/file.bin").toStdString();
    QVERIFY(QDir::setCurrent("work"));
    QCOMPARE(::chmod(".", 0300), 0);
    const RomWrite write{0x22, 1, 3};

    const RomReport report = writeRom(std::span(&write, 1), {.path = rom});

    QCOMPARE(::chmod(".", 0700), 0);
    QVERIFY2(report.ok(), report.message().c_str());
    QVERIFY2(report.noticeText().empty(), report.noticeText().c_str());
    QCOMPARE(*readFile(dir.filePath("roms/file.bin")), withBytes(filled(16, '\x11'), 3, "\x22"));
    QVERIFY(!QFileInfo::exists(dir.filePath("roms/file.bin-journal")));
#endif
}

void TestRomWriter::recoverCommandNamesTheRomWhole_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command"); // "@" stands for the working directory
    QTest::newRow("file.bin of the working directory") << "file.bin"
                                                       << "vornic-patch recover --discard";
    QTest::newRow("a relative path, made full")
        << "roms/file.bin"
        << "vornic-patch recover --rom @/roms/file.bin --discard";
    QTest::newRow("a space, quoted") << "My ROMs/x.bin"
                                     << "vornic-patch recover --rom '@/My ROMs/x.bin' --discard";
    QTest::newRow("a quote, kept in one word")
        << "it's.bin"
        << "vornic-patch recover --rom '@/it'\\''s.bin' --discard";
}

// The recovery advice is a command to copy into any terminal: whichever folder it then runs
// in, it names the ROM meant, as one word.
void TestRomWriter::recoverCommandNamesTheRomWhole()
{
    QFETCH(QString, path);
    QFETCH(QString, command);
    command.replace("@", QDir::currentPath());
    QCOMPARE(QString::fromStdString(recoverCommand(path.toStdString(), true)), command);
}

// Builds a main without a GUI application, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestRomWriter)
#include "tst_rom_writer.moc"
