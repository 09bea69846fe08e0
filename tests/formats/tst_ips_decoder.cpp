// The IPS reader: records read as the patch declares them, runs never expanded until their
// bytes are asked for, the size to cut to after "EOF", and the summary info and apply weigh
// a patch by before a record is kept.
#include "formats/ips_decoder.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/ips_bytes.h"

#include <QtTest>

using namespace VornicEditor;
using VornicTest::bigEndian;
using VornicTest::literal;
using VornicTest::run;
using VornicTest::toBytes;
using VornicTest::toQt;

// The error is a table column in refuses_data(), and addColumn() and QFETCH() need its type as a
// metatype.
Q_DECLARE_METATYPE(VornicEditor::IpsReadError)

namespace
{

// Each record as "offset:bytes" in hex, a run's bytes as IpsRunBytes gives them.
QStringList recordsOf(const IpsDecoding& decoding)
{
    // Built once over the whole record list, then asked record by record. of() answers for carried
    // records and runs alike, so the expected lists need not tell them apart.
    const IpsRunBytes runs(decoding.records);
    QStringList records;
    for (const IpsPatchRecord& record : decoding.records) {
        const QByteArray bytes = toQt(runs.of(record));
        // The offset is in hex without padding: "ab" at 0x10 becomes "10:6162".
        records << QString::number(record.offset, 16) + ':' + QString::fromLatin1(bytes.toHex());
    }
    return records;
}

} // namespace

// Qt Test calls each _data() method first and then runs the method of the same name once per row,
// so a new case is a new row.
class TestIpsDecoder final : public QObject
{
    Q_OBJECT

private slots:
    void readsTheRecords_data();
    void readsTheRecords();
    void refuses_data();
    void refuses();
    void runsAreNotExpanded();
    void summaryTellsTheSizeMade_data();
    void summaryTellsTheSizeMade();
};

void TestIpsDecoder::readsTheRecords_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<qint64>("truncatedSize"); // -1: none

    QTest::newRow("none") << QByteArray("PATCHEOF") << QStringList{} << qint64(-1);
    // The last record writes offset 0x11 again, which the first one already covered. Records must
    // stay in the patch's order, since sorting them by offset would let the wrong byte land last.
    QTest::newRow("plain, run, plain, in their order")
        << "PATCH" + literal(0x10, "ab") + run(0x12, 3, 'z') + literal(0x11, "c") + "EOF"
        << QStringList{"10:6162", "12:7a7a7a", "11:63"} << qint64(-1);
    // Both runs repeat 'q', once 5 times and once 2 times. Bytes shared between runs of one value
    // must still be handed out at each record's own length.
    QTest::newRow("runs of one byte of different lengths")
        << "PATCH" + run(0, 5, 'q') + run(0x100, 2, 'q') + "EOF"
        << QStringList{"0:7171717171", "100:7171"} << qint64(-1);
    QTest::newRow("a size to cut to after EOF")
        << "PATCH" + literal(0x10, "ab") + "EOF" + bigEndian(0x123456, 3) << QStringList{"10:6162"}
        << qint64(0x123456);
    // A size of 0 is a real size, not a missing one, which is why the column uses -1 for none.
    QTest::newRow("a size of 0") << "PATCHEOF" + bigEndian(0, 3) << QStringList{} << qint64(0);
}

void TestIpsDecoder::readsTheRecords()
{
    QFETCH(QByteArray, patch);
    QFETCH(QStringList, records);
    QFETCH(qint64, truncatedSize);
    const std::vector<std::uint8_t> bytes = toBytes(patch);

    const IpsDecoding decoding = decodeIps(bytes);

    QCOMPARE(int(decoding.error), int(IpsReadError::None));
    QCOMPARE(recordsOf(decoding), records);
    // No three-byte size can be -1, so a missing size and a size of 0 stay apart in the
    // comparison.
    QCOMPARE(decoding.truncatedSize ? qint64(*decoding.truncatedSize) : -1, truncatedSize);
}

void TestIpsDecoder::refuses_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<IpsReadError>("error");
    QTest::addColumn<qulonglong>("at");

    const QByteArray one = literal(0x10, "a");
    QTest::newRow("another format") << QByteArray("BPS1....") << IpsReadError::NotIps << 0ull;
    QTest::newRow("inside the header")
        << QByteArray("PAT") << IpsReadError::TruncatedHeader << 0ull;
    // The error names the start of the broken record, not the place where the bytes run out: 5
    // bytes of "PATCH" and 6 of the first record give 11. The six bytes left are the offset, the
    // size and one of the three bytes declared.
    QTest::newRow("a record cut short")
        << "PATCH" + one + literal(0x20, "bcd").left(6) << IpsReadError::TruncatedRecord << 11ull;
    // A run takes 8 bytes: offset 3, a size of zero 2, length 2, fill byte 1. Seven of them lack
    // the fill byte.
    QTest::newRow("a run cut short")
        << "PATCH" + run(0x20, 4, 'x').left(7) << IpsReadError::TruncatedRecord << 5ull;
    QTest::newRow("a run of nothing")
        << "PATCH" + one + run(0x20, 0, 'x') + "EOF" << IpsReadError::EmptyRun << 11ull;
    // Here the position is the patch's end, 5 + 6 = 11, where the next record or "EOF" would have
    // started.
    QTest::newRow("no EOF") << "PATCH" + one << IpsReadError::MissingEof << 11ull;
    // Only three bytes after "EOF" are a size; any other count is something else.
    QTest::newRow("two bytes after EOF")
        << "PATCH" + one + "EOF" + "\x01\x02" << IpsReadError::BytesAfterEof << 14ull;
    // 14 is the first byte after "EOF": 5 + 6 + 3.
    QTest::newRow("four bytes after EOF")
        << "PATCH" + one + "EOF" + "\x01\x02\x03\x04" << IpsReadError::BytesAfterEof << 14ull;
}

void TestIpsDecoder::refuses()
{
    QFETCH(QByteArray, patch);
    QFETCH(IpsReadError, error);
    QFETCH(qulonglong, at);
    const std::vector<std::uint8_t> bytes = toBytes(patch);

    const IpsDecoding decoding = decodeIps(bytes);
    // The summary is held to the same error and position as the full reading, so the two cannot
    // drift apart.
    const IpsSummary summary = summarizeIps(bytes);

    QCOMPARE(int(decoding.error), int(error));
    QCOMPARE(qulonglong(decoding.errorAt), at);
    // A refused patch gives no records at all, even when good ones came before the fault, as in
    // the "no EOF" row.
    QVERIFY(decoding.records.empty());
    QVERIFY(!decoding.truncatedSize);
    QCOMPARE(int(summary.error), int(error));
    QCOMPARE(qulonglong(summary.errorAt), at);
}

// 10,000 runs of 65,535 bytes each, 655 MB declared in 80 KB: read in the memory of the
// records, and their bytes made once per byte value, not once per run.
void TestIpsDecoder::runsAreNotExpanded()
{
    QByteArray patch = "PATCH";
    // Offsets cycle through 200 banks of 0x10000, so the highest is 0xC70000 and fits in three
    // bytes. Even records repeat 'b', odd ones 'a'.
    for (int i = 0; i < 10000; ++i)
        patch += run(quint32(i % 200) * 0x10000, 65535, char(i % 2 ? 'a' : 'b'));
    const std::vector<std::uint8_t> bytes = toBytes(patch + "EOF");

    const IpsDecoding decoding = decodeIps(bytes);
    const IpsRunBytes runs(decoding.records);

    QCOMPARE(decoding.records.size(), std::size_t(10000));
    for (const IpsPatchRecord& record : decoding.records) {
        QVERIFY(record.run);
        QVERIFY(record.bytes.empty());
    }
    const std::span<const std::uint8_t> first = runs.of(decoding.records[0]);
    QCOMPARE(first.size(), std::size_t(65535));
    // Records 0 and 2 both repeat 'b'. The same address shows that the bytes are shared; equal
    // contents alone would not.
    QCOMPARE(first.data(), runs.of(decoding.records[2]).data());
    QCOMPARE(toQt(first), QByteArray(65535, 'b'));
    QCOMPARE(toQt(runs.of(decoding.records[1])), QByteArray(65535, 'a'));
}

void TestIpsDecoder::summaryTellsTheSizeMade_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<qint64>("patchedSize"); // of a ROM of 0x100 bytes

    // The carried bytes cover 0x20 to 0x23 and the run 0x10 to 0x21. The total is 4 + 18 = 0x16,
    // with 0x20 and 0x21 counted twice. first is the lowest offset, not the first record's, and
    // end is one past the last byte.
    QTest::newRow("inside the ROM, overlaps counted each time")
        << "PATCH" + literal(0x20, "abcd") + run(0x10, 0x12, 'z') + "EOF" << qint64(0x10)
        << qint64(0x24) << 0x16ull << qint64(0x100);
    QTest::newRow("past the end: grown to take it")
        << "PATCH" + literal(0xFF, "ab") + "EOF" << qint64(0xFF) << qint64(0x101) << 2ull
        << qint64(0x101);
    QTest::newRow("cut") << "PATCH" + literal(0x10, "a") + "EOF" + bigEndian(0x80, 3)
                         << qint64(0x10) << qint64(0x11) << 1ull << qint64(0x80);
    // The run ends at 0x210 and would grow the ROM, but the cut comes last and leaves 0x180. first
    // and end still tell what the records declare.
    QTest::newRow("grown, then cut below the records")
        << "PATCH" + run(0x200, 0x10, 'x') + "EOF" + bigEndian(0x180, 3) << qint64(0x200)
        << qint64(0x210) << 0x10ull << qint64(0x180);
    // Without records first and end are both 0, and the ROM keeps its size.
    QTest::newRow("nothing") << QByteArray("PATCHEOF") << qint64(0) << qint64(0) << 0ull
                             << qint64(0x100);
}

void TestIpsDecoder::summaryTellsTheSizeMade()
{
    QFETCH(QByteArray, patch);
    QFETCH(qint64, first);
    QFETCH(qint64, end);
    QFETCH(qulonglong, bytes);
    QFETCH(qint64, patchedSize);

    // The vector of bytes is a temporary, gone after this line; the checks below use only numbers
    // held in the summary.
    const IpsSummary summary = summarizeIps(toBytes(patch));

    QVERIFY(summary.ok());
    QCOMPARE(qint64(summary.first), first);
    QCOMPARE(qint64(summary.end), end);
    QCOMPARE(qulonglong(summary.bytes), bytes);
    // The ROM's size has to be passed in, since a patch without a cut does not tell the size it
    // leaves.
    QCOMPARE(qint64(summary.patchedSize(0x100)), patchedSize);
}

QTEST_GUILESS_MAIN(TestIpsDecoder)
#include "tst_ips_decoder.moc"
