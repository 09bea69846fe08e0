// A caller that holds the whole ROM as it read it and the bytes the change leaves (apply-bps)
// hands both to the writer, whose journal and report then point into them instead of keeping
// copies. That may only change where the bytes are held, never which bytes: where the file no
// longer holds what the caller read, or the caller's bytes are not laid out as the file will
// hold them, the journal and the report hold the file's own bytes, as without them.
#include "rom/rom_journal.h"
#include "rom/rom_writer.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

#include <cstdint>
#include <vector>

using namespace VornicEditor;
using VornicTest::FaultyFileIo;
using VornicTest::readFile;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;
using Bytes = std::vector<std::uint8_t>;

namespace
{

constexpr std::size_t kRomSize = 1024;

// A write as the test lays it out: its offset and its bytes.
struct Placed {
    std::int32_t offset = 0;
    Bytes bytes;
};

Bytes variedRom()
{
    Bytes rom(kRomSize);
    for (std::size_t i = 0; i < rom.size(); ++i)
        rom[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return rom;
}

// The ROM with the writes landed in order: what the change leaves.
Bytes landed(Bytes rom, const std::vector<Placed>& writes)
{
    for (const Placed& write : writes)
        std::copy(write.bytes.begin(), write.bytes.end(), rom.begin() + write.offset);
    return rom;
}

QByteArray toQt(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Placed>)

class TestRomBorrowedBytes final : public QObject
{
    Q_OBJECT

private slots:
    void holdsTheFilesBytesWhereverTheyAre_data();
    void holdsTheFilesBytesWhereverTheyAre();
};

void TestRomBorrowedBytes::holdsTheFilesBytesWhereverTheyAre_data()
{
    QTest::addColumn<std::vector<Placed>>("writes");
    QTest::addColumn<int>("readDiffersAt");  // a byte of what the caller read that the file lacks
    QTest::addColumn<int>("imageDiffersAt"); // a byte of the caller's image off what it read
    QTest::addColumn<int>("imageFrom");      // the offset the caller's image starts at
    QTest::addColumn<bool>("inImage");       // the writes' bytes lie in the image
    QTest::addColumn<bool>("borrowed");

    // 900 and 910 are close enough to go as one span, the bytes between them carried.
    const std::vector<Placed> scattered{{100, {0x11}}, {900, {0x22, 0x23}}, {910, {0x33}}};
    QTest::newRow("as read") << scattered << -1 << -1 << 0 << true << true;
    QTest::newRow("beneath a header of 16 bytes") << scattered << -1 << -1 << 16 << true << true;
    QTest::newRow("the file differs where a write goes")
        << scattered << 100 << -1 << 0 << true << false;
    QTest::newRow("the file differs between two writes of a span")
        << scattered << 905 << -1 << 0 << true << false;
    QTest::newRow("the image differs between two writes of a span")
        << scattered << -1 << 905 << 0 << true << false;
    QTest::newRow("the writes' bytes held elsewhere")
        << scattered << -1 << -1 << 0 << false << false;
    // The image holds what the later write leaves, as the earlier one's bytes.
    QTest::newRow("writes that overlap")
        << std::vector<Placed>{{100, {1, 2, 9, 4}}, {102, {9}}} << -1 << -1 << 0 << true << false;
}

void TestRomBorrowedBytes::holdsTheFilesBytesWhereverTheyAre()
{
    QFETCH(std::vector<Placed>, writes);
    QFETCH(int, readDiffersAt);
    QFETCH(int, imageDiffersAt);
    QFETCH(int, imageFrom);
    QFETCH(bool, inImage);
    QFETCH(bool, borrowed);
    WorkingDirectory dir;
    const Bytes rom = variedRom();
    writeFile("file.bin", toQt(rom));
    const Bytes after = landed(rom, writes);

    Bytes asRead = rom;
    if (readDiffersAt >= 0)
        asRead[std::size_t(readDiffersAt)] ^= 0xFF;
    const Bytes asChanged = landed(asRead, writes);
    Bytes image(asChanged.begin() + imageFrom, asChanged.end());
    if (imageDiffersAt >= 0)
        image[std::size_t(imageDiffersAt - imageFrom)] ^= 0xFF;
    std::vector<RomBytes> ranges;
    for (const Placed& write : writes) {
        const std::span<const std::uint8_t> bytes =
            inImage ? std::span<const std::uint8_t>(image).subspan(
                          std::size_t(write.offset - imageFrom), write.bytes.size())
                    : std::span<const std::uint8_t>(write.bytes);
        ranges.push_back({write.offset, bytes});
    }
    const RomWriteOptions handedOver{
        .romAsRead = asRead, .romAsChanged = image, .romAsChangedAt = imageFrom};

    // The ROM's writes fail for good, so that the journal stays to be read.
    FaultyFileIo failing(FaultyFileIo::Call::Write, 0, EIO, true);
    failing.failOnlyOn = "file.bin";
    RomWriteOptions failingOptions = handedOver;
    failingOptions.io = &failing;
    const RomReport failed = writeRomBytes(ranges, failingOptions);
    QCOMPARE(failed.error, RomError::WriteFailed);
    QVERIFY(failed.journalKept);
    QCOMPARE(failed.rangeChanges[0].before.data() == asRead.data() + writes[0].offset, borrowed);

    // Whoever holds them, the journal's bytes are the file's before the change and after it.
    RomFileStatus status;
    QCOMPARE(systemFileIo().statusOfPath("file.bin", status), 0);
    const JournalFile journal = readJournal(systemFileIo(), "file.bin-journal", status);
    QVERIFY(journal.journal);
    for (const JournalRange& range : journal.journal->ranges) {
        const auto old = journal.journal->oldOf(range);
        const auto now = journal.journal->newOf(range);
        QVERIFY(std::equal(old.begin(), old.end(), rom.begin() + range.offset));
        QVERIFY(std::equal(now.begin(), now.end(), after.begin() + range.offset));
    }
    // And the report's, each write's, before it and after.
    QCOMPARE(failed.rangeChanges.size(), writes.size());
    Bytes seen = rom;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const RomRangeChange change = failed.rangeChanges[i];
        QCOMPARE(change.offset, writes[i].offset);
        QVERIFY(std::equal(change.before.begin(), change.before.end(),
                           seen.begin() + writes[i].offset));
        QVERIFY(std::equal(change.after.begin(), change.after.end(), writes[i].bytes.begin()));
        seen = landed(seen, {writes[i]});
    }
    QVERIFY(recoverRom().ok());
    QCOMPARE(*readFile("file.bin"), toQt(rom));

    // Landed, the file holds the writes and the bytes between them as they were.
    QVERIFY(writeRomBytes(ranges, handedOver).ok());
    QCOMPARE(*readFile("file.bin"), toQt(after));
}

QTEST_APPLESS_MAIN(TestRomBorrowedBytes)
#include "tst_rom_borrowed_bytes.moc"
