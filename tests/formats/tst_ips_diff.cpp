// An IPS patch from two images: the records' shapes worked out by hand, the refusals, and the
// patch read back by the tests' own IPS reader onto the original.
#include "formats/ips_decoder.h"
#include "formats/ips_diff.h"
#include "tests/support/bps_bytes.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/ips_bytes.h"
#include "tests/support/ips_reader.h"

#include <QtTest>

using namespace VornicEditor;
using VornicTest::bigEndian;
using VornicTest::literal;
using VornicTest::run;
using VornicTest::toBytes;
using VornicTest::toQt;
using VornicTest::varied;

Q_DECLARE_METATYPE(VornicEditor::IpsDiffError)

namespace
{

// Takes the image by value, so the caller's stays as it was. The size stays the same as long as
// the new bytes end within the image.
QByteArray changed(QByteArray bytes, qsizetype at, const QByteArray& with)
{
    return bytes.replace(at, with.size(), with);
}

} // namespace

// writesTheRecords() pins the exact bytes, which a round trip cannot do, because many different
// patches give the same image. The round trip covers mixes of changes too long to write out by
// hand.
class TestIpsDiff final : public QObject
{
    Q_OBJECT

private slots:
    void writesTheRecords_data();
    void writesTheRecords();
    void refuses_data();
    void refuses();
    void patchGivesTheModifiedImage_data();
    void patchGivesTheModifiedImage();
};

void TestIpsDiff::writesTheRecords_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("modified");
    QTest::addColumn<QByteArray>("records"); // everything between "PATCH" and "EOF"

    const QByteArray rom(64, '\0');
    const QByteArray text = varied(200);
    const QByteArray big = varied(70000);
    QByteArray bigChanged = big;
    // Inverting each byte leaves none equal to the original, so all 70,000 have to be written.
    for (char& byte : bigChanged)
        byte = char(~byte);

    QTest::newRow("the same") << rom << rom << QByteArray();
    QTest::newRow("one byte") << rom << changed(rom, 10, "\x07") << literal(10, "\x07");
    // Carried, three bytes cost 5 + 3 = 8, just what a run costs. A tie stays carried.
    QTest::newRow("three repeated bytes are carried")
        << rom << changed(rom, 10, "zzz") << literal(10, "zzz");
    // Four bytes would cost 9 carried against 8 as a run.
    QTest::newRow("four repeated bytes alone are a run")
        << rom << changed(rom, 10, "zzzz") << run(10, 4, 'z');
    // The record for "ab" is there anyway, so the run's 8 bytes are weighed against the 9 repeated
    // bytes alone. At 8, in the next row, it is a tie and they stay carried.
    QTest::newRow("a run at a record's end, worth it past 8")
        << rom << changed(rom, 10, "ab" + QByteArray(9, 'z'))
        << literal(10, "ab") + run(12, 9, 'z');
    QTest::newRow("a run at a record's end, not worth it at 8")
        << rom << changed(rom, 10, "ab" + QByteArray(8, 'z'))
        << literal(10, "ab" + QByteArray(8, 'z'));
    // Splitting here costs the run's 8 bytes and another 5 for the header of the record that
    // carries "cd", 13 in all. Only 14 repeated bytes or more gain by it.
    QTest::newRow("a run inside a record, worth it past 13")
        << rom << changed(rom, 10, "ab" + QByteArray(14, 'z') + "cd")
        << literal(10, "ab") + run(12, 14, 'z') + literal(26, "cd");
    QTest::newRow("a run inside a record, not worth it at 13")
        << rom << changed(rom, 10, "ab" + QByteArray(13, 'z') + "cd")
        << literal(10, "ab" + QByteArray(13, 'z') + "cd");
    // Carrying the four unchanged bytes 11 to 14 is cheaper than a second 5-byte header. The
    // length is given because the literal holds zero bytes.
    QTest::newRow("changes 4 bytes apart share a record")
        << rom << changed(changed(rom, 10, "a"), 15, "b")
        << literal(10, QByteArray("a\0\0\0\0b", 6));
    // With five bytes between, carrying them costs as much as a new header, and here the tie goes
    // to two records.
    QTest::newRow("changes 5 bytes apart do not")
        << rom << changed(changed(rom, 10, "a"), 16, "b") << literal(10, "a") + literal(16, "b");
    // The first three bytes put in are the original's own, so the record starts at 3 and not at 0.
    QTest::newRow("unchanged bytes between runs are kept as they are")
        << text << changed(text, 0, text.left(3) + "x") << literal(3, "x");
    // A longer image is grown by its bytes past the original's end, carried or repeated as
    // any others; a shorter one is cut by its size after "EOF".
    QTest::newRow("longer") << rom << rom + "xyz" + QByteArray(20, 'r')
                            << literal(64, "xyz") + run(67, 20, 'r');
    // The changes touch at 64, yet they make two records: one ends where the original does and the
    // growth starts its own.
    QTest::newRow("longer, and changed just before the end")
        << rom << changed(rom, 62, "ab") + "cd" << literal(62, "ab") + literal(64, "cd");
    QTest::newRow("shorter") << rom << rom.left(40) << QByteArray();
    QTest::newRow("shorter, and changed") << rom << changed(rom, 0, "a").left(1) << literal(0, "a");
    // 65,535 is the most a two-byte size can hold; the second record takes the remaining 4,465
    // bytes.
    QTest::newRow("70,000 changed bytes: split at 65,535")
        << big << bigChanged
        << literal(0, bigChanged.left(65535)) + literal(65535, bigChanged.mid(65535));
    QTest::newRow("a run of 70,000: split at 65,535")
        << QByteArray(70000, 'p') << QByteArray(70000, 'q')
        << run(0, 65535, 'q') + run(65535, 4465, 'q');
}

void TestIpsDiff::writesTheRecords()
{
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, modified);
    QFETCH(QByteArray, records);

    const IpsDiff diff = diffAsIps(toBytes(original), toBytes(modified));

    QCOMPARE(int(diff.error), int(IpsDiffError::None));
    // Only a shorter image gets a size after "EOF". For 40 bytes it is 00 00 28.
    const QByteArray cut =
        modified.size() < original.size() ? bigEndian(quint32(modified.size()), 3) : QByteArray();
    // Compared as spaced hex so that a failure prints readable bytes.
    QCOMPARE(toQt(diff.bytes).toHex(' '), ("PATCH" + records + "EOF" + cut).toHex(' '));
}

void TestIpsDiff::refuses_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("modified");
    QTest::addColumn<IpsDiffError>("error");
    QTest::addColumn<qulonglong>("offset");

    // Sixteen bytes longer than 0x1000000, which leaves room for changes beyond the last offset a
    // record can have.
    const QByteArray large(0x1000010, '\0');
    // The size after "EOF" has three bytes too and ends at 0xFFFFFF. No offset is at fault, so 0
    // is expected.
    QTest::newRow("cut to 0x1000000 bytes")
        << large << large.left(0x1000000) << IpsDiffError::SizeTooLarge << 0ull;
    QTest::newRow("grown past 0xFFFFFF") << large.left(0x1000000) << large.left(0x1000000) + "x"
                                         << IpsDiffError::OffsetTooLarge << 0x1000000ull;
    QTest::newRow("a change past 0x1000000")
        << large << changed(large, 0x1000004, "x") << IpsDiffError::OffsetTooLarge << 0x1000004ull;
    // The first offset three bytes cannot hold: a record there would wrap to offset 0.
    QTest::newRow("a change at 0x1000000")
        << large << changed(large, 0x1000000, "x") << IpsDiffError::OffsetTooLarge << 0x1000000ull;
    // The run starts at 0xFF0001. A first record of 65,535 bytes ends at 0xFFFFFF, and the one
    // byte left would need a record at 0x1000000.
    QTest::newRow("a run that crosses 0x1000000")
        << large << changed(large, 0xFFFFFF - 65534, QByteArray(65536, 'x'))
        << IpsDiffError::OffsetTooLarge << 0x1000000ull;
}

void TestIpsDiff::refuses()
{
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, modified);
    QFETCH(IpsDiffError, error);
    QFETCH(qulonglong, offset);

    const IpsDiff diff = diffAsIps(toBytes(original), toBytes(modified));

    QCOMPARE(int(diff.error), int(error));
    QCOMPARE(qulonglong(diff.failedOffset), offset);
    // Both sizes are filled in even when the diff is refused.
    QCOMPARE(diff.originalSize, quint64(original.size()));
    QCOMPARE(diff.modifiedSize, quint64(modified.size()));
    QVERIFY(diff.bytes.empty());
}

void TestIpsDiff::patchGivesTheModifiedImage_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("modified");

    const QByteArray rom = varied(5000);
    QByteArray mixed = rom;
    // Each pass overwrites one stretch and then moves on by the new length: 1 byte at 1, 2 bytes
    // at 9, 3 bytes at 20, up to 40 and then 1 again. Odd offsets get a run, even ones varied
    // bytes. What goes in is as long as what comes out, so the size stays 5,000.
    for (qsizetype at = 1, length = 1; at + length < mixed.size(); at += 3 * length + 2) {
        mixed.replace(at, length, at % 2 ? QByteArray(length, 'r') : varied(length));
        length = length % 40 + 1;
    }
    // The records around 0x454F46, whose offset bytes read "EOF".
    const QByteArray nearEof(0x454F60, '\0');
    QTest::newRow("runs and changes of every length") << rom << mixed;
    QTest::newRow("a change at 0x454F46") << nearEof << changed(nearEof, 0x454F46, "\x01\x02");
    QTest::newRow("a run from 0x454F46")
        << nearEof << changed(nearEof, 0x454F46, QByteArray(20, 'e'));
    // The change is 65,540 bytes long. A full first record would end at 0x454F45 and put the
    // second exactly on the offset that reads "EOF".
    QTest::newRow("a record split at 0x454F46")
        << nearEof << changed(nearEof, 0x454F46 - 65535, QByteArray("abcdefghij").repeated(6554));
    QTest::newRow("grown") << rom << mixed + varied(300);
    QTest::newRow("cut") << rom << mixed.left(3000);
    QTest::newRow("cut to nothing") << rom << QByteArray();
    QTest::newRow("grown from nothing") << QByteArray() << rom;
    // A record may reach past 0xFFFFFF as long as it starts there or before; these three bytes end
    // at 0x1000001.
    QTest::newRow("a change up to 0xFFFFFF, the last offset a record can start at")
        << QByteArray(0x1000008, '\0') << changed(QByteArray(0x1000008, '\0'), 0xFFFFFF, "abc");
}

void TestIpsDiff::patchGivesTheModifiedImage()
{
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, modified);

    const IpsDiff diff = diffAsIps(toBytes(original), toBytes(modified));
    QCOMPARE(int(diff.error), int(IpsDiffError::None));
    const QByteArray patch = toQt(diff.bytes);

    // Grow is needed for the rows whose image gets longer. A patch the reader gives no result for
    // fails here as well, since an empty optional never equals the image.
    QCOMPARE(VornicTest::applyIps(original, patch, VornicTest::PastTheEnd::Grow),
             std::optional(modified));
    const IpsDecoding decoding = decodeIps(diff.bytes);
    QVERIFY(decoding.ok());
    QCOMPARE(decoding.records.size(), diff.recordCount);
    // A record at this offset would read as the end of the patch, so each offset is checked as
    // well as the image.
    for (const IpsPatchRecord& record : decoding.records)
        QVERIFY(record.offset != kIpsEofOffset);
}

QTEST_GUILESS_MAIN(TestIpsDiff)
#include "tst_ips_diff.moc"
