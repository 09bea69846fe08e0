/*
 * Checks the patch bytes that encodeIps() makes from an ordered list of writes, and the writes it
 * refuses. A write is a value, a count of bytes and an offset, and later writes land over earlier
 * ones before records are formed. A record at 0x454F46 would read as "EOF", so the encoder is also
 * given the ROM's byte at 0x454F45, when known, to start one byte earlier. One table pins the
 * exact records, the other the error and the write it names; both go through romByte(), where -1
 * means unknown.
 */
#include "formats/ips_encoder.h"

#include <QtTest>

#include <vector>

using namespace VornicEditor;

using Writes = std::vector<RomWrite>;
Q_DECLARE_METATYPE(Writes)
Q_DECLARE_METATYPE(IpsError)

namespace
{

// The length is passed along because the patch holds zero bytes, which would otherwise end the
// text early.
QByteArray bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// -1: the ROM's byte at 0x454F45 is not known.
std::optional<std::uint8_t> romByte(int byte)
{
    return byte < 0 ? std::nullopt : std::optional<std::uint8_t>(std::uint8_t(byte));
}

} // namespace

class TestIpsEncoder final : public QObject
{
    Q_OBJECT

private slots:
    void encodesWhatTheWritesLeave_data();
    void encodesWhatTheWritesLeave();
    void refusesWhatIpsCannotHold_data();
    void refusesWhatIpsCannotHold();
};

void TestIpsEncoder::encodesWhatTheWritesLeave_data()
{
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<int>("byteBeforeEof");  // the ROM's byte at 0x454F45, -1 when unknown
    QTest::addColumn<QByteArray>("records"); // between "PATCH" and "EOF"

    // No writes is no error: the patch is just "PATCH" and "EOF".
    QTest::newRow("no writes") << Writes{} << -1 << QByteArray();
    QTest::newRow("one byte") << Writes{{0xC8, 1, 0x3FBA14}} << -1
                              << QByteArray("\x3F\xBA\x14\x00\x01\xC8", 6);
    // The record's offset and size are high byte first, but the value goes low byte first: 300 is
    // 0x012C, written 2C 01.
    QTest::newRow("two bytes keep the file's order, low byte first")
        << Writes{{300, 2, 0xA362}} << -1 << QByteArray("\x00\xA3\x62\x00\x02\x2C\x01", 7);
    QTest::newRow("a zero byte at offset 0 is still a record")
        << Writes{{0, 1, 0}} << -1 << QByteArray("\x00\x00\x00\x00\x01\x00", 6);
    QTest::newRow("four bytes") << Writes{{-2, 4, 0x20}} << -1
                                << QByteArray("\x00\x00\x20\x00\x04\xFE\xFF\xFF\xFF", 9);
    // The first write leaves 34 12 at 0x10. The other two replace both bytes, so only FF 56
    // reaches the patch.
    QTest::newRow("overlapping writes as one record, the later over the earlier")
        << Writes{{0x1234, 2, 0x10}, {0xFF, 1, 0x10}, {0x56, 1, 0x11}} << -1
        << QByteArray("\x00\x00\x10\x00\x02\xFF\x56", 7);
    QTest::newRow("adjacent writes out of order as one record")
        << Writes{{0x22, 1, 0x11}, {0x11, 1, 0x10}, {0x4433, 2, 0x12}} << -1
        << QByteArray("\x00\x00\x10\x00\x04\x11\x22\x33\x44", 9);
    // Joining them would need the ROM's byte at 0x11, which encodeIps() is not given.
    QTest::newRow("writes a byte apart stay two records")
        << Writes{{0x11, 1, 0x10}, {0x22, 1, 0x12}} << -1
        << QByteArray("\x00\x00\x10\x00\x01\x11"
                      "\x00\x00\x12\x00\x01\x22",
                      12);
    // Five writes of four zero bytes make 20, or 0x14, equal bytes. The size field of 0 marks the
    // run, then come its length and the byte.
    QTest::newRow("adjacent writes of one byte as a run-length record")
        << Writes{{0, 4, 0x10}, {0, 4, 0x14}, {0, 4, 0x18}, {0, 4, 0x1C}, {0, 4, 0x20}} << -1
        << QByteArray("\x00\x00\x10\x00\x00\x00\x14\x00", 8);
    // Twelve bytes in one record take 17. Split around the zeros they would take 9 + 8 + 9 = 26.
    QTest::newRow("a run inside carried bytes stays carried when shorter")
        << Writes{{0x01020304, 4, 0x10}, {0, 4, 0x14}, {0x05060708, 4, 0x18}} << -1
        << QByteArray("\x00\x00\x10\x00\x0C\x04\x03\x02\x01\x00\x00\x00\x00\x08\x07\x06\x05", 17);
    QTest::newRow("the last offset three bytes hold")
        << Writes{{1, 1, 0xFFFFFF}} << -1 << QByteArray("\xFF\xFF\xFF\x00\x01\x01", 6);
    QTest::newRow("0x454F45 stays where it is")
        << Writes{{0xAB, 1, 0x454F45}} << -1 << QByteArray("\x45\x4F\x45\x00\x01\xAB", 6);
    QTest::newRow("0x454F47 stays where it is")
        << Writes{{0xAB, 1, 0x454F47}} << -1 << QByteArray("\x45\x4F\x47\x00\x01\xAB", 6);
    // The record starts at 0x454F45 and carries the ROM's own 0x77 first, so that byte is written
    // back unchanged.
    QTest::newRow("0x454F46 starts a byte early with the ROM's byte")
        << Writes{{0xAB, 1, 0x454F46}} << 0x77 << QByteArray("\x45\x4F\x45\x00\x02\x77\xAB", 7);
    QTest::newRow("two bytes at 0x454F46") << Writes{{0xABCD, 2, 0x454F46}} << 0x77
                                           << QByteArray("\x45\x4F\x45\x00\x03\x77\xCD\xAB", 8);
    // The first write leaves 0x11 at 0x454F45, so the record already starts before the offset to
    // avoid.
    QTest::newRow("a write at 0x454F44 joins one at 0x454F46: the ROM's byte is not needed")
        << Writes{{0x1122, 2, 0x454F44}, {0xAB, 1, 0x454F46}} << -1
        << QByteArray("\x45\x4F\x44\x00\x03\x22\x11\xAB", 8);
    QTest::newRow("a later write over 0x454F46 inside a run")
        << Writes{{0x44332211, 4, 0x454F43}, {0xAB, 1, 0x454F46}} << -1
        << QByteArray("\x45\x4F\x43\x00\x04\x11\x22\x33\xAB", 9);
    // When the first write is made nothing covers 0x454F45; the second write supplies it. The need
    // for the ROM's byte is therefore judged by what all the writes leave, not write by write.
    QTest::newRow("a later write at 0x454F45 reaches back")
        << Writes{{0xAB, 1, 0x454F46}, {0x55, 1, 0x454F45}, {0xCD, 1, 0x454F46}} << -1
        << QByteArray("\x45\x4F\x45\x00\x02\x55\xCD", 7);
}

void TestIpsEncoder::encodesWhatTheWritesLeave()
{
    QFETCH(Writes, writes);
    QFETCH(int, byteBeforeEof);
    QFETCH(QByteArray, records);

    const IpsEncoding encoding = encodeIps(writes, romByte(byteBeforeEof));
    QVERIFY(encoding.ok());
    QCOMPARE(bytesOf(encoding.bytes), "PATCH" + records + "EOF");
    // One entry per write, not per record in the patch: the three overlapping writes give one
    // record but three entries.
    QCOMPARE(encoding.records.size(), writes.size());
}

void TestIpsEncoder::refusesWhatIpsCannotHold_data()
{
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<int>("byteBeforeEof");
    QTest::addColumn<IpsError>("error");
    QTest::addColumn<int>("failedWrite");

    using enum IpsError;
    QTest::newRow("0x1000000") << Writes{{1, 1, 0x1000000}} << -1 << OffsetTooLarge << 0;
    QTest::newRow("far beyond, after a good write")
        << Writes{{1, 1, 0}, {1, 1, 0x7FFFFFFF}} << -1 << OffsetTooLarge << 1;
    QTest::newRow("0x454F46 with the byte before unknown")
        << Writes{{1, 1, 0x454F46}} << -1 << NeedsByteBeforeEof << 0;
    // The bytes at 0x454F46 and 0x454F47 join, but 0x454F45 stays unwritten. The write blamed is
    // the one on 0x454F46, though it comes last.
    QTest::newRow("0x454F46 after writes that miss 0x454F45")
        << Writes{{1, 1, 0x454F44}, {2, 1, 0x454F47}, {3, 1, 0x454F46}} << -1 << NeedsByteBeforeEof
        << 2;
    QTest::newRow("no bytes, which IPS reads as a run")
        << Writes{{1, 0, 0x10}} << 0x77 << BadByteCount << 0;
    QTest::newRow("five bytes") << Writes{{1, 5, 0x10}} << -1 << BadByteCount << 0;
    QTest::newRow("before the beginning") << Writes{{1, 1, -1}} << -1 << NegativeOffset << 0;
}

void TestIpsEncoder::refusesWhatIpsCannotHold()
{
    QFETCH(Writes, writes);
    QFETCH(int, byteBeforeEof);
    QFETCH(IpsError, error);
    QFETCH(int, failedWrite);

    const IpsEncoding encoding = encodeIps(writes, romByte(byteBeforeEof));
    QCOMPARE(encoding.error, error);
    QCOMPARE(encoding.failedWrite, std::size_t(failedWrite));
    // The offset is the one the write asked for, even when negative.
    QCOMPARE(encoding.failedOffset, writes[std::size_t(failedWrite)].offset);
    // A refusal leaves nothing behind, not even the records of good writes before the bad one.
    QVERIFY(encoding.bytes.empty());
    QVERIFY(encoding.records.empty());
}

QTEST_GUILESS_MAIN(TestIpsEncoder)
#include "tst_ips_encoder.moc"
