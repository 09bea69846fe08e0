// UPS patches: the encoder's bytes against a patch worked out by hand, round trips in both
// directions for files of the same and of other sizes, and every refusal of a damaged patch or
// a file it was not made for.
#include "formats/ups_patch.h"
#include "tests/support/bps_bytes.h"
#include "tests/support/byte_vectors.h"

#include <QtTest>

using namespace VornicEditor;
using VornicTest::bpsNumber;
using VornicTest::crc32;
using VornicTest::littleEndian;
using VornicTest::toBytes;
using VornicTest::toQt;
using VornicTest::varied;

// Qt Test keeps table cells as meta-type values, so the "error" column of refuses_data needs this;
// the macro has to stand outside every namespace.
Q_DECLARE_METATYPE(VornicEditor::UpsReadError)

namespace
{

// "UPS1", the sizes, the records, and the three CRC-32s.
QByteArray upsPatch(const QByteArray& source, const QByteArray& target, const QByteArray& records)
{
    // The records go in unchecked, so refuses_data can put broken ones between sizes and checksums
    // that are right.
    QByteArray patch = "UPS1" + bpsNumber(quint64(source.size())) +
                       bpsNumber(quint64(target.size())) + records + littleEndian(crc32(source)) +
                       littleEndian(crc32(target));
    // The last CRC-32 covers all that stands before it, the two file checksums included.
    return patch + littleEndian(crc32(patch));
}

} // namespace

class TestUpsPatch final : public QObject
{
    Q_OBJECT

private slots:
    void encodesAsWorkedOutByHand();
    void turnsEitherFileIntoTheOther_data();
    void turnsEitherFileIntoTheOther();
    void refuses_data();
    void refuses();
};

void TestUpsPatch::encodesAsWorkedOutByHand()
{
    // Bytes 1 and 2 changed, byte 5 changed, and the target one byte longer.
    const QByteArray source("ABCDEF");
    const QByteArray target("AXYDEZQ");
    // Each record is a count of bytes to skip, XOR bytes, and a 0 that itself stands for one
    // unchanged byte. The first skips byte 0, changes 1 and 2, and its 0 stands for byte 3; so the
    // second counts from byte 4, skips that one and changes 5 and 6. Byte 6 lies past the source,
    // which counts as 0 there.
    const QByteArray records = bpsNumber(1) + QByteArray("\x1A\x1A", 2) + '\0' + // B^X, C^Y
                               bpsNumber(1) + QByteArray("\x1C\x51", 2) + '\0';  // F^Z, 0^Q

    QCOMPARE(toQt(encodeUps(toBytes(source), toBytes(target))).toHex(' '),
             upsPatch(source, target, records).toHex(' '));
}

void TestUpsPatch::turnsEitherFileIntoTheOther_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");

    const QByteArray rom = varied(3000);
    QByteArray scattered = rom;
    // Both ends, a run of three, a run of two and a single byte. Inverting makes each XOR 0xFF,
    // never the 0 that would end a record.
    for (int at : {0, 1, 2, 700, 1500, 1501, 2999})
        scattered[at] = char(~scattered[at]);
    QTest::newRow("the same") << rom << rom;
    QTest::newRow("scattered bytes, first and last") << rom << scattered;
    QTest::newRow("grown") << rom << rom + varied(500);
    // Past its end the source counts as 0, so the added bytes XOR to 0: only the target's size and
    // checksum tell of them.
    QTest::newRow("grown by zeros") << rom << rom + QByteArray(500, '\0');
    // Going back has to restore 2000 bytes that the target no longer holds, so the patch must
    // carry them.
    QTest::newRow("cut") << rom << rom.left(1000);
    QTest::newRow("cut and changed") << scattered << rom.left(1000);
    QTest::newRow("from nothing") << QByteArray() << rom;
    // The x's fill bytes 2990 to 2999, so the 0 that closes a change at the last byte stands for
    // no byte of either file.
    QTest::newRow("a change ending at the end") << rom << rom.left(2990) + QByteArray(10, 'x');
}

void TestUpsPatch::turnsEitherFileIntoTheOther()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    const std::vector<std::uint8_t> patch = encodeUps(toBytes(source), toBytes(target));

    const UpsDecoding forward = decodeUps(patch, toBytes(source));
    QVERIFY(forward.ok());
    QVERIFY(!forward.reversed);
    QCOMPARE(toQt(forward.result).toHex(), target.toHex());

    const UpsDecoding backward = decodeUps(patch, toBytes(target));
    QVERIFY(backward.ok());
    // When both files are equal the input fits either direction, and the forward one is reported.
    QCOMPARE(backward.reversed, source != target);
    QCOMPARE(toQt(backward.result).toHex(), source.toHex());
}

void TestUpsPatch::refuses_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<UpsReadError>("error");

    const QByteArray source = varied(100);
    QByteArray target = source;
    target[10] = 'x';
    const QByteArray good = toQt(encodeUps(toBytes(source), toBytes(target)));
    QByteArray damaged = good;
    // The magic takes bytes 0 to 3 and each size of 100 one byte, so this flips a bit in the first
    // record and leaves the header readable.
    damaged[6] = char(damaged[6] ^ 1);
    QByteArray otherSource = source;
    otherSource[50] = 'y';
    const QByteArray oneChange = bpsNumber(10) + QByteArray(1, char(source[10] ^ 'x')) + '\0';

    // The checksum no longer fits either, so this row also holds that the magic is looked at
    // first.
    QTest::newRow("not UPS") << QByteArray("BPS1") + good.mid(4) << source << UpsReadError::NotUps;
    QTest::newRow("too short") << QByteArray("UPS1\x80\x80") << source << UpsReadError::TooShort;
    QTest::newRow("a byte of the patch damaged")
        << damaged << source << UpsReadError::PatchCrcMismatch;
    // A number ends at a byte with its high bit set. Neither 0x01 has it, so the first size is
    // still open where the checksums begin. The patch's own CRC-32 is right, or that would be the
    // refusal.
    QTest::newRow("a size that runs into the checksums") << [&] {
        QByteArray patch =
            "UPS1\x01\x01" + littleEndian(crc32(source)) + littleEndian(crc32(target));
        return patch + littleEndian(crc32(patch));
    }() << source << UpsReadError::BadNumber;
    QTest::newRow("another size") << good << source.left(99) << UpsReadError::InputSizeWrong;
    QTest::newRow("the size but not the CRC-32")
        << good << otherSource << UpsReadError::InputCrcWrong;
    QTest::newRow("a record without its 0") << upsPatch(source, target, bpsNumber(10) + "\x01")
                                            << source << UpsReadError::RecordUnended;
    // Skipping 100 bytes puts the XOR byte at position 100, while both files end at 99.
    QTest::newRow("a record past both ends")
        << upsPatch(source, target, bpsNumber(100) + "\x01" + '\0') << source
        << UpsReadError::RecordPastEnd;
    QTest::newRow("a count past both ends") << upsPatch(source, target, bpsNumber(1000) + '\0')
                                            << source << UpsReadError::RecordPastEnd;
    // The first record is right and closes on byte 11, so the second counts from 12 and alters
    // byte 17. Every record fits, and only the target's checksum shows the wrong byte.
    QTest::newRow("a result with another CRC-32")
        << upsPatch(source, target, oneChange + bpsNumber(5) + "\x01" + '\0') << source
        << UpsReadError::ResultCrcWrong;
    // 2^31 is one more than an int holds. The target's checksum is a plain 0, because the size has
    // to be refused before any result is there to compare.
    QTest::newRow("a declared size of 2 GiB") << [&] {
        QByteArray patch = "UPS1" + bpsNumber(100) + bpsNumber(quint64(1) << 31) +
                           littleEndian(crc32(source)) + littleEndian(0);
        return patch + littleEndian(crc32(patch));
    }() << source << UpsReadError::ResultTooLarge;
}

void TestUpsPatch::refuses()
{
    QFETCH(QByteArray, patch);
    QFETCH(QByteArray, input);
    QFETCH(UpsReadError, error);

    const UpsDecoding decoding = decodeUps(toBytes(patch), toBytes(input));

    QCOMPARE(decoding.refusal.error, error);
    // A refusal hands out no partly patched bytes, even where it came only after the records were
    // applied.
    QVERIFY(decoding.result.empty());
}

QTEST_GUILESS_MAIN(TestUpsPatch)
#include "tst_ups_patch.moc"
