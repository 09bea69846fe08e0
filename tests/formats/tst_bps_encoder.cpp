// The BPS encoder's bytes against patches worked out by hand, the sizes it reaches on pairs
// of images that need each kind of copy, and its patches decoded back to their targets.
#include "formats/bps_decoder.h"
#include "formats/bps_encoder.h"
#include "tests/support/bps_bytes.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/patch_pairs.h"

#include <QtTest>

#include <vector>

using VornicTest::crc32;
using VornicTest::littleEndian;
using VornicTest::toBytes;
using VornicTest::toQt;
using VornicTest::varied;

class TestBpsEncoder final : public QObject
{
    Q_OBJECT

private slots:
    void encodesAsWorkedOutByHand_data();
    void encodesAsWorkedOutByHand();
    void writesOverTheSourceEncodeAsTheTarget_data();
    void writesOverTheSourceEncodeAsTheTarget();
    void copiesKeepPatchesSmall_data();
    void copiesKeepPatchesSmall();
    void copiesOfEveryKindDecodeBack_data();
    void copiesOfEveryKindDecodeBack();
    void carriesMetadata();
};

void TestBpsEncoder::encodesAsWorkedOutByHand_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("sizesAndActions"); // everything between "BPS1" and the CRCs

    const QByteArray row200 = varied(200);
    QByteArray changed200 = row200;
    // The complement differs from the old byte whatever varied() gave, so exactly one byte of the
    // 200 changes.
    changed200[150] = char(~row200[150]);

    // The three numbers are source size, target size and metadata size. The last byte of a number
    // has its high bit set, so zero is 0x80.
    QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray("\x80\x80\x80");
    // An action is (length - 1) << 2 plus its kind, with SourceRead as 0: four bytes give 3 << 2 =
    // 12, stored as 0x8C.
    QTest::newRow("unchanged: one SourceRead")
        << QByteArray("ABCD") << QByteArray("ABCD") << QByteArray("\x84\x84\x80\x8C");
    QTest::newRow("one byte changed inside") << QByteArray("ABCD") << QByteArray("AXCD")
                                             << QByteArray("\x84\x84\x80"
                                                           "\x80"   // SourceRead 1
                                                           "\x81X"  // TargetRead 1
                                                           "\x84"); // SourceRead 2
    QTest::newRow("first and last changed")
        << QByteArray("ABCD") << QByteArray("XBCY") << QByteArray("\x84\x84\x80\x81X\x84\x81Y");
    // 150 - 1 = 149, << 2 = 596: 0x54 with 4 above it, which is stored as 4 - 1 = 3.
    QTest::newRow("numbers of two bytes")
        << row200 << changed200
        << QByteArray("\x48\x80\x48\x80\x80"
                      "\x54\x83" // SourceRead 150
                      "\x81") +
               changed200.mid(150, 1) +
               QByteArray("\x40\x80"); // SourceRead 49: (49 - 1) << 2 = 192 = 0x40, then 1 - 1
    // TargetRead is kind 1, so two bytes give (1 << 2) + 1 = 5, stored as 0x85. "CD" needs a
    // literal of its own, as C and D are hex digits and would be read into the \x escape.
    QTest::newRow("target longer: the rest carried") << QByteArray("AB") << QByteArray("ABCD")
                                                     << QByteArray("\x82\x84\x80\x84\x85"
                                                                   "CD");
}

void TestBpsEncoder::encodesAsWorkedOutByHand()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, sizesAndActions);
    QByteArray expected =
        "BPS1" + sizesAndActions + littleEndian(crc32(source)) + littleEndian(crc32(target));
    // The last CRC covers all that stands before it, the other two CRCs included, so it has to be
    // appended last.
    expected += littleEndian(crc32(expected));

    const QByteArray patch = toQt(VornicEditor::encodeBps(toBytes(source), toBytes(target)));

    QCOMPARE(patch.toHex(' '), expected.toHex(' '));
    // The standard check value of CRC-32 ties the editor's own checksum to a known number, apart
    // from the tests' crc32.
    QCOMPARE(VornicEditor::crc32Of(toBytes("123456789")), 0xCBF43926u);
}

// A write as a row gives it: where, and the bytes.
using Writes = QList<QPair<int, QByteArray>>;

void TestBpsEncoder::writesOverTheSourceEncodeAsTheTarget_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<Writes>("writes");

    const QByteArray rom = varied(300);
    QTest::newRow("none") << rom << Writes{};
    QTest::newRow("at the start and the end") << rom << Writes{{0, "ab"}, {298, "yz"}};
    // The middle write changes nothing, so bytes 20 to 23 must come out as part of a SourceRead,
    // just as a comparison of the images finds them.
    QTest::newRow("a write of the bytes already there")
        << rom << Writes{{10, "x"}, {20, rom.mid(20, 4)}, {30, "y"}};
    // The two writes touch at 54 and merge into one range, 50 to 57, whose outer two bytes on each
    // side equal the source.
    QTest::newRow("half the same, half changed")
        << rom << Writes{{50, rom.mid(50, 2) + "qq"}, {54, "rr" + rom.mid(56, 2)}};
    // Bytes 99 to 103 end as "ZabXY".
    QTest::newRow("overlapping writes, the later over the earlier")
        << rom << Writes{{100, "abcd"}, {102, "XY"}, {99, "Z"}};
    QTest::newRow("every byte") << rom << Writes{{0, QByteArray(300, '\0')}};
}

void TestBpsEncoder::writesOverTheSourceEncodeAsTheTarget()
{
    QFETCH(QByteArray, source);
    QFETCH(Writes, writes);
    QByteArray target = source;
    VornicEditor::PatchWrites patch;
    for (const auto& [offset, bytes] : writes) {
        target.replace(offset, bytes.size(), bytes);
        patch.writes.push_back(
            {quint64(offset), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                        std::size_t(bytes.size()))});
    }

    const auto overwrite = VornicEditor::encodeBpsOverwrite(
        toBytes(source), VornicEditor::mergePatchWrites(std::span(&patch, 1)));

    const VornicEditor::BpsDecoding decoded = VornicEditor::decodeBps(overwrite, toBytes(source));
    QVERIFY(decoded.ok());
    QCOMPARE(toQt(decoded.target).toHex(' '), target.toHex(' '));
}

// Each pair on 2 MiB of random bytes, with the largest patch that still shows the copy it needs:
// without SourceCopy the inserted and moved data would be carried whole, without TargetCopy the
// fill, the zeros and the data written twice, and short stretches read in place inside a run of
// carried bytes must not cost more than carrying them.
void TestBpsEncoder::copiesKeepPatchesSmall_data()
{
    QTest::addColumn<int>("pair");
    QTest::addColumn<int>("largest");

    const std::vector<VornicTest::PatchPair> pairs = VornicTest::patchPairs(2 << 20);
    // The header and the checksums are 25 bytes; 16 for each stretch that is not in place.
    const int largest[] = {
        65536 + 25 + 2 * 16, 25 + 2 * 16, 1000 * 150 + 1000 * 6, 25 + 2 * 16, 32768 + 25 + 2 * 16,
        25 + 1 + 16,         25 + 16,     25 + 10 * 16};
    QCOMPARE(std::size(largest), pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
        QTest::newRow(pairs[i].name.c_str()) << int(i) << largest[i];
}

void TestBpsEncoder::copiesKeepPatchesSmall()
{
    QFETCH(int, pair);
    QFETCH(int, largest);
    const VornicTest::PatchPair images = VornicTest::patchPairs(2 << 20)[std::size_t(pair)];

    const std::vector<std::uint8_t> patch =
        VornicEditor::encodeBps(images.original, images.modified);

    QVERIFY2(patch.size() <= std::size_t(largest), QByteArray::number(qulonglong(patch.size())));
    const VornicEditor::BpsDecoding decoded = VornicEditor::decodeBps(patch, images.original);
    QVERIFY(decoded.ok());
    QVERIFY(decoded.target == images.modified);
}

// Small pairs where each copy reads across the other's bytes, overlaps what it builds, or runs
// into the end of the source or the target.
void TestBpsEncoder::copiesOfEveryKindDecodeBack_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("largest"); // the patch's size at most

    const QByteArray rom = varied(4096);
    QTest::newRow("empty source: all carried") << QByteArray() << rom << 4096 + 25;
    QTest::newRow("empty target") << rom << QByteArray() << 25;
    QTest::newRow("the source twice") << rom << rom + rom << 40;
    QTest::newRow("halves swapped") << rom << rom.mid(2048) + rom.left(2048) << 40;
    QTest::newRow("reversed blocks")
        << rom << rom.mid(3072) + rom.mid(2048, 1024) + rom.mid(1024, 1024) + rom.left(1024) << 50;
    QTest::newRow("a run, then the source's end moved to the front")
        << rom << QByteArray(700, 'z') + rom.right(100) + rom.left(3000) << 40;
    QTest::newRow("a 16-bit pattern repeated")
        << rom << rom.left(100) + QByteArray("ab").repeated(900) << 40;
    QTest::newRow("the tail of the source, then of the target")
        << rom << rom.left(10) + rom.right(500) + rom.mid(10, 500) + rom.right(500) << 50;
}

void TestBpsEncoder::copiesOfEveryKindDecodeBack()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    QFETCH(int, largest);

    const auto patch = VornicEditor::encodeBps(toBytes(source), toBytes(target));

    const VornicEditor::BpsDecoding decoded = VornicEditor::decodeBps(patch, toBytes(source));
    QVERIFY(decoded.ok());
    QCOMPARE(toQt(decoded.target).toHex(), target.toHex());
    QVERIFY2(patch.size() <= std::size_t(largest), QByteArray::number(qulonglong(patch.size())));
}

void TestBpsEncoder::carriesMetadata()
{
    const QByteArray rom = varied(100);
    const QByteArray text = "Made with care \xE2\x9C\x93";
    const auto patch = VornicEditor::encodeBps(toBytes(rom), toBytes(rom), toBytes(text));

    const VornicEditor::BpsHeaderRead read = VornicEditor::readBpsHeader(patch);
    QVERIFY(read.ok());
    QCOMPARE(read.header.metadataSize, quint64(text.size()));
    QCOMPARE(
        toQt(patch).mid(qsizetype(read.header.actionsAt - read.header.metadataSize), text.size()),
        text);
    QVERIFY(VornicEditor::decodeBps(patch, toBytes(rom)).ok());
}

QTEST_GUILESS_MAIN(TestBpsEncoder)
#include "tst_bps_encoder.moc"
