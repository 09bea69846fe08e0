// The BPS decoder: patches built action by action, each refusal with the values it names, and
// the encoder's patches decoded back to their targets.
#include "formats/bps_decoder.h"
#include "formats/bps_encoder.h"
#include "tests/support/bps_bytes.h"
#include "tests/support/byte_vectors.h"

#include <QtTest>

using namespace VornicEditor;
using VornicTest::crc32;
using VornicTest::littleEndian;
using VornicTest::toBytes;
using VornicTest::toQt;
using VornicTest::varied;

// QTest keeps a column's values as QVariants, so the enum has to be a known metatype for the
// tables below to use it as a column type.
Q_DECLARE_METATYPE(VornicEditor::BpsReadError)

namespace
{

QByteArray number(quint64 value)
{
    return VornicTest::bpsNumber(value);
}

// The values are what the patch stores in the lowest two bits of an action's number, so they
// cannot be renumbered.
enum Kind { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

// The length is stored less one, above the two bits of the kind: SourceRead of 4 is 3 << 2 | 0 =
// 12. A length of 0 has no form here, since the unsigned subtraction would wrap round, so callers
// pass at least 1.
QByteArray action(Kind kind, quint64 length)
{
    return number((length - 1) << 2 | quint64(kind));
}

// A copy's move: the distance, with the sign in the lowest bit.
QByteArray move(qint64 distance)
{
    // Doubling the distance frees the lowest bit for the sign: 4 becomes 8, and -8 becomes 16 | 1
    // = 17.
    return number(quint64(distance < 0 ? -distance : distance) << 1 | (distance < 0 ? 1 : 0));
}

// Sizes are given apart from any data, so that a row can declare ones its actions do not keep to.
// The type also tells the two patchOf overloads apart.
struct Sizes {
    quint64 source;
    quint64 target;
};

// The patch's bytes with its own CRC-32 after them, so that what it declares is what gets
// checked.
QByteArray sealed(const QByteArray& patch)
{
    // The checksum covers all that comes before it, the source's and target's CRC-32 included. A
    // faulty patch sealed this way passes the check on its own bytes and gets as far as the fault
    // its row is about.
    return patch + littleEndian(crc32(patch));
}

// Takes the sizes and both checksums as they are given, without comparing them with the actions,
// so the refusal rows can make a patch that contradicts itself in one chosen place.
QByteArray patchOf(Sizes sizes, const QByteArray& actions, quint32 sourceCrc, quint32 targetCrc,
                   const QByteArray& metadata = {})
{
    return sealed("BPS1" + number(sizes.source) + number(sizes.target) +
                  number(quint64(metadata.size())) + metadata + actions + littleEndian(sourceCrc) +
                  littleEndian(targetCrc));
}

// The CRC-32 a patch ends with, as it stands.
qulonglong declaredCrc(const QByteArray& patch)
{
    // Needs a patch of at least four bytes, as the last four are indexed without a check.
    const QByteArray last = patch.right(4);
    // The top byte is widened to quint32 before its shift: as a promoted int, a value of 0x80 or
    // more would reach the sign bit and be sign-extended in the qulonglong.
    return qulonglong(quint8(last[0]) | quint8(last[1]) << 8 | quint8(last[2]) << 16 |
                      quint32(quint8(last[3])) << 24);
}

// The consistent form: sizes and checksums come from the real source and target, so a patch made
// here is refused only if its actions, the source given to the decoder or a later change to its
// bytes do not fit.
QByteArray patchOf(const QByteArray& source, const QByteArray& target, const QByteArray& actions,
                   const QByteArray& metadata = {})
{
    return patchOf({quint64(source.size()), quint64(target.size())}, actions, crc32(source),
                   crc32(target), metadata);
}

const QByteArray kSource = "ABCDEFGH";

// bytes with runs of 1 to longest bytes changed from first on, gap unchanged bytes apart.
QByteArray withRunsChanged(QByteArray bytes, qsizetype first, qsizetype gap, qsizetype longest)
{
    // The step adds the length already set for the next run: from 3 with a gap of 37, runs of 1, 2
    // and 3 bytes start at 3, 42 and 82. The strict bound stops before a run that would reach the
    // end, so the last byte is never changed.
    for (qsizetype at = first, length = 1; at + length < bytes.size(); at += gap + length) {
        // A complement differs from its byte whatever the value, so each byte of the run is sure
        // to change.
        for (qsizetype i = 0; i < length; ++i)
            bytes[at + i] = char(~bytes[at + i]);
        // Counts 1, 2 and so on up to longest, then starts again at 1.
        length = length % longest + 1;
    }
    return bytes;
}

} // namespace

// Qt Test calls each _data slot first to fill a table, then the slot of the same name once per
// row. The two are paired by name alone, so they must be renamed together.
class TestBpsDecoder final : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheTarget_data();
    void buildsTheTarget();
    void refuses_data();
    void refuses();
    void checksumsLeftOutOnlyWhenAsked_data();
    void checksumsLeftOutOnlyWhenAsked();
    void refusesATargetOfAnotherSize_data();
    void refusesATargetOfAnotherSize();
    void decodesWhatTheEncoderWrites_data();
    void decodesWhatTheEncoderWrites();
    void findsTheRangesThatDiffer_data();
    void findsTheRangesThatDiffer();
};

void TestBpsDecoder::buildsTheTarget_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("actions");
    QTest::addColumn<QByteArray>("metadata");

    // Builds "AB" in place, carries "xy", takes "EFG" from source offset 4, then copies five bytes
    // from target offset 2. Those are "xyEFG", which end exactly where the copy starts writing.
    QTest::newRow("every action") << kSource << QByteArray("ABxyEFGxyEFG")
                                  << action(SourceRead, 2) + action(TargetRead, 2) + "xy" +
                                         action(SourceCopy, 3) + move(4) + action(TargetCopy, 5) +
                                         move(2)
                                  << QByteArray();
    // The copy reads from 0 while it writes from 1, so each byte it reads after the first is one
    // it has just written. Copying the nine bytes as one block would read bytes not built yet.
    QTest::newRow("TargetCopy over its own bytes: a run")
        << QByteArray() << QByteArray(10, 'z')
        << action(TargetRead, 1) + "z" + action(TargetCopy, 9) + move(0) << QByteArray();
    // A move counts from where the last SourceCopy ended, not from where it began: "GH" leaves the
    // place at 8, and -8 brings it back to 0 for "AB".
    QTest::newRow("SourceCopy forwards, then back to the start")
        << kSource << QByteArray("GHAB")
        << action(SourceCopy, 2) + move(6) + action(SourceCopy, 2) + move(-8) << QByteArray();
    QTest::newRow("metadata is skipped")
        << kSource << QByteArray("ABCD") << action(SourceRead, 4) << QByteArray("<xml/>");
    // The shortest patch there can be: no actions at all, only the header and the checksums.
    QTest::newRow("nothing to nothing")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray();
}

void TestBpsDecoder::buildsTheTarget()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, actions);
    QFETCH(QByteArray, metadata);

    const BpsDecoding decoding =
        decodeBps(toBytes(patchOf(source, target, actions, metadata)), toBytes(source));

    QCOMPARE(int(decoding.refusal.error), int(BpsReadError::None));
    QCOMPARE(toQt(decoding.target), target);
    // The metadata does not show in the target, so its size in the header is checked by itself.
    QCOMPARE(decoding.header.metadataSize, quint64(metadata.size()));
}

void TestBpsDecoder::refuses_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<BpsReadError>("error");
    QTest::addColumn<qulonglong>("expected");
    QTest::addColumn<qulonglong>("actual");

    // The last SourceRead takes "GH" because it reads at the target's place, 6, and not where the
    // SourceRead before it stopped.
    const QByteArray target = "ABCDxyGH";
    const QByteArray good =
        patchOf(kSource, target,
                action(SourceRead, 4) + action(TargetRead, 2) + "xy" + action(SourceRead, 2));
    // Only the case of the last letter differs, so the size matches and the CRC-32 alone can tell
    // the two apart.
    const QByteArray other = "ABCDEFGh";
    QByteArray flipped = good;
    // The magic takes bytes 0 to 3 and the sizes of 8 one byte each, so byte 6 is the metadata's
    // size. The damage is to be reported as a bad checksum, not as whatever the changed size would
    // lead to.
    flipped[6] = char(flipped[6] ^ 0x01);
    const Sizes sizes{8, 8};

    // At 8 bytes this is also under the least size, yet it must be named as not a BPS patch: the
    // magic is judged before the length.
    QTest::newRow("an IPS patch") << QByteArray("PATCHEOF") << kSource << BpsReadError::NotBps
                                  << 0ull << 0ull;
    // The least size is 19: four bytes of magic, three numbers of at least one byte, and three
    // checksums of four bytes.
    QTest::newRow("empty") << QByteArray() << kSource << BpsReadError::TooShort << 19ull << 0ull;
    QTest::newRow("cut inside the header")
        << good.left(12) << kSource << BpsReadError::TooShort << 19ull << 12ull;
    // With three bytes gone, 21 are left, enough to pass the length check. The last four are now
    // three bytes of the target's CRC-32 and one of the patch's own, and that mixture is what the
    // refusal names as declared.
    const QByteArray cut = good.left(good.size() - 3);
    QTest::newRow("cut inside the actions")
        << cut << kSource << BpsReadError::PatchCrcMismatch << declaredCrc(cut)
        << qulonglong(crc32(cut.left(cut.size() - 4)));
    // The flipped byte lies before the checksum, so the declared value is still that of the good
    // patch and only the computed one changes.
    QTest::newRow("a byte damaged")
        << flipped << kSource << BpsReadError::PatchCrcMismatch << declaredCrc(good)
        << qulonglong(crc32(flipped.left(flipped.size() - 4)));
    QTest::newRow("another ROM of the same size")
        << good << other << BpsReadError::SourceCrcWrong << qulonglong(crc32(kSource))
        << qulonglong(crc32(other));
    // The added byte changes the CRC-32 as well, so this row also holds the order: the size is
    // compared first.
    QTest::newRow("a ROM of another size")
        << good << kSource + "!" << BpsReadError::SourceSizeWrong << 8ull << 9ull;
    // SourceRead of all 8 bytes rebuilds the source, so the CRC-32 found is the source's, while
    // the patch declares that of another target.
    QTest::newRow("the target's CRC-32 is wrong")
        << patchOf(sizes, action(SourceRead, 8), crc32(kSource), crc32(target)) << kSource
        << BpsReadError::TargetCrcWrong << qulonglong(crc32(target)) << qulonglong(crc32(kSource));
    // The refusal names the limit and the size declared. The target's CRC-32 of 0, here and in
    // later rows, plays no part, since another refusal is expected before it.
    QTest::newRow("a target larger than 1 GiB, from a few bytes")
        << patchOf({0, 1ull << 40},
                   action(TargetRead, 1) + "z" + action(TargetCopy, 1ull << 39) + move(0),
                   crc32({}), 0)
        << QByteArray() << BpsReadError::TargetTooLarge << qulonglong(kBpsLargestTarget)
        << (1ull << 40);
    // Named are the declared size, 2, and where the action would end, 3.
    QTest::newRow("an action past the target's size")
        << patchOf({8, 2}, action(TargetRead, 3) + "xyz", crc32(kSource), 0) << kSource
        << BpsReadError::ActionPastTarget << 2ull << 3ull;
    // The target is declared as 10 bytes so that the action fits it and only the source, with 8,
    // is too short.
    QTest::newRow("SourceRead past the source's end")
        << patchOf({8, 10}, action(SourceRead, 10), crc32(kSource), 0) << kSource
        << BpsReadError::SourceReadPastEnd << 8ull << 10ull;
    // A copy that moves out of its buffer names where it went, not where it was.
    QTest::newRow("SourceCopy before the source's start")
        << patchOf(sizes, action(SourceCopy, 2) + move(3) + action(SourceCopy, 1) + move(-9),
                   crc32(kSource), 0)
        << kSource << BpsReadError::SourceCopyBeforeStart << 8ull << 4ull;
    // The copy starts inside the source, but 6 + 4 = 10 is past its 8 bytes: the end counts, not
    // only the start.
    QTest::newRow("SourceCopy past the source's end")
        << patchOf(sizes, action(SourceCopy, 4) + move(6), crc32(kSource), 0) << kSource
        << BpsReadError::SourceReadPastEnd << 8ull << 10ull;
    QTest::newRow("SourceCopy that moves past the source's end")
        << patchOf(sizes, action(SourceCopy, 1) + move(4000), crc32(kSource), 0) << kSource
        << BpsReadError::SourceReadPastEnd << 8ull << 4001ull;
    // The first TargetCopy moves from 0, not from the two bytes already built, so -3 lands 3
    // before the start.
    QTest::newRow("TargetCopy before the target's start")
        << patchOf(sizes, action(TargetRead, 2) + "xy" + action(TargetCopy, 2) + move(-3),
                   crc32(kSource), 0)
        << kSource << BpsReadError::TargetCopyBeforeStart << 8ull << 3ull;
    QTest::newRow("TargetCopy that moves past what is built")
        << patchOf(sizes, action(SourceRead, 2) + action(TargetCopy, 2) + move(100), crc32(kSource),
                   0)
        << kSource << BpsReadError::TargetCopyAhead << 2ull << 100ull;
    // After a TargetRead the target is ahead of the source: a SourceRead of a length the
    // source holds still reads past its end from there.
    QTest::newRow("SourceRead from a later place past the source's end")
        << patchOf({8, 10}, action(TargetRead, 4) + "wxyz" + action(SourceRead, 6), crc32(kSource),
                   0)
        << kSource << BpsReadError::SourceReadPastEnd << 8ull << 10ull;
    // Named from where the move took it: byte 10, and its one byte up to 11.
    QTest::newRow("SourceCopy moving its place from a later place past the source's end")
        << patchOf({8, 5}, action(SourceCopy, 4) + move(0) + action(SourceCopy, 1) + move(6),
                   crc32(kSource), 0)
        << kSource << BpsReadError::SourceReadPastEnd << 8ull << 11ull;
    // Two bytes are left before the checksums and five are asked for. The checksums' twelve bytes
    // lie right behind them and must not be taken as data.
    QTest::newRow("TargetRead past the actions")
        << patchOf(sizes, action(TargetRead, 5) + "xy", crc32(kSource), 0) << kSource
        << BpsReadError::TargetReadPastEnd << 2ull << 5ull;
    // The edge case: two bytes are built, so offset 2 is the first not there yet. A copy may start
    // at 1 at the latest.
    QTest::newRow("TargetCopy of bytes not built yet")
        << patchOf(sizes, action(SourceRead, 2) + action(TargetCopy, 2) + move(2), crc32(kSource),
                   0)
        << kSource << BpsReadError::TargetCopyAhead << 2ull << 2ull;
    QTest::newRow("actions that end before the target does")
        << patchOf(sizes, action(SourceRead, 6), crc32(kSource), 0) << kSource
        << BpsReadError::TargetIncomplete << 8ull << 6ull;
    // A number ends at the byte with its high bit set, and 0x01 has none. Reading has to stop at
    // the checksums, whose bytes could otherwise seem to end it.
    QTest::newRow("an action's number that never ends")
        << patchOf(sizes, QByteArray(3, '\x01'), crc32(kSource), 0) << kSource
        << BpsReadError::BadNumber << 0ull << 0ull;
    // Eleven bytes of seven bits each make 77 bits.
    QTest::newRow("a number beyond 64 bits")
        << patchOf(sizes, QByteArray(10, '\x7F') + '\xFF', crc32(kSource), 0) << kSource
        << BpsReadError::BadNumber << 0ull << 0ull;
    // Nine bytes of nothing but the implied ones already stand for more than 2^63: a last
    // byte of 1 carries the number past 64 bits.
    QTest::newRow("a number that overflows in its last byte")
        << patchOf(sizes, QByteArray(9, '\x00') + '\x81', crc32(kSource), 0) << kSource
        << BpsReadError::BadNumber << 0ull << 0ull;
    QTest::newRow("metadata longer than the patch")
        << sealed("BPS1" + number(8) + number(8) + number(100) + littleEndian(crc32(kSource)) +
                  littleEndian(0))
        << kSource << BpsReadError::MetadataTooLong << 0ull << 100ull;
    // Five bytes would fit if the checksums counted as room. Only the two between the header and
    // the checksums do, and that 2 is the value named.
    QTest::newRow("metadata that runs past the actions, though shorter than the patch")
        << sealed("BPS1" + number(8) + number(8) + number(5) + "xy" + littleEndian(crc32(kSource)) +
                  littleEndian(0))
        << kSource << BpsReadError::MetadataTooLong << 2ull << 5ull;
}

void TestBpsDecoder::refuses()
{
    QFETCH(QByteArray, patch);
    QFETCH(QByteArray, source);
    QFETCH(BpsReadError, error);
    QFETCH(qulonglong, expected);
    QFETCH(qulonglong, actual);

    const BpsDecoding decoding = decodeBps(toBytes(patch), toBytes(source));

    QCOMPARE(int(decoding.refusal.error), int(error));
    // A refusal hands out no half-built target, even where actions before the fault had already
    // produced bytes.
    QVERIFY(decoding.target.empty());
    QCOMPARE(qulonglong(decoding.refusal.expected), expected);
    QCOMPARE(qulonglong(decoding.refusal.actual), actual);
}

void TestBpsDecoder::checksumsLeftOutOnlyWhenAsked_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<BpsReadError>("error");
    QTest::addColumn<QByteArray>("target");

    const QByteArray other = "abcdEFGH";
    QTest::newRow("the source") << kSource << false << BpsReadError::None << QByteArray("ABCDxyGH");
    QTest::newRow("the source, with the checks left out")
        << kSource << true << BpsReadError::None << QByteArray("ABCDxyGH");
    QTest::newRow("another source")
        << other << false << BpsReadError::SourceCrcWrong << QByteArray();
    // The target it builds from the other source has another CRC-32 too: both checks go.
    QTest::newRow("another source, with the checks left out")
        << other << true << BpsReadError::None << QByteArray("abcdxyGH");
    // Leaving out the checksums does not leave out the size: a source of 9 bytes is still refused
    // by a patch for 8.
    QTest::newRow("another size, with the checks left out")
        << kSource + "!" << true << BpsReadError::SourceSizeWrong << QByteArray();
}

void TestBpsDecoder::checksumsLeftOutOnlyWhenAsked()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, ignore);
    QFETCH(BpsReadError, error);
    QFETCH(QByteArray, target);
    // The patch is made for kSource in each row, whatever source the row then decodes it with.
    const QByteArray patch =
        patchOf(kSource, "ABCDxyGH",
                action(SourceRead, 4) + action(TargetRead, 2) + "xy" + action(SourceRead, 2));

    const BpsDecoding decoding =
        decodeBps(toBytes(patch), toBytes(source), {.ignoreChecksums = ignore});

    QCOMPARE(int(decoding.refusal.error), int(error));
    QCOMPARE(toQt(decoding.target), target);
    // The checksums reported are those of the bytes read and built. For the other source they
    // differ from the ones the patch declares, so copying them from the header would fail here.
    if (error == BpsReadError::None) {
        QCOMPARE(decoding.sourceCrc, crc32(source));
        QCOMPARE(decoding.targetCrc, crc32(target));
    }
}

void TestBpsDecoder::refusesATargetOfAnotherSize_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<BpsReadError>("error");

    QTest::newRow("the ROM the patch is for") << kSource << BpsReadError::TargetSizeWrong;
    // The ROM is told as the wrong one first: with the right one, the size would not matter.
    QTest::newRow("another ROM") << QByteArray("abcdefgh") << BpsReadError::SourceCrcWrong;
}

// An in-place change keeps the ROM's size: a patch declaring a target of 1 GiB is refused from
// its header, in no more memory or time than that takes, before a byte is built.
void TestBpsDecoder::refusesATargetOfAnotherSize()
{
    QFETCH(QByteArray, source);
    QFETCH(BpsReadError, error);
    // Exactly the limit, which is still allowed, so the refusal has to come from the size asked
    // for and not from TargetTooLarge.
    const quint64 large = kBpsLargestTarget;
    const QByteArray patch =
        patchOf({8, large}, action(TargetRead, 1) + "z" + action(TargetCopy, large - 1) + move(0),
                crc32(kSource), 0);

    const BpsDecoding decoding = decodeBps(toBytes(patch), toBytes(source), {.targetSize = 8});

    QCOMPARE(int(decoding.refusal.error), int(error));
    QVERIFY(decoding.target.empty());
    // The values are compared only for the size refusal; the other row is refused over a checksum
    // and names something else.
    if (error == BpsReadError::TargetSizeWrong) {
        QCOMPARE(qulonglong(decoding.refusal.expected), 8ull);
        QCOMPARE(qulonglong(decoding.refusal.actual), qulonglong(large));
    }
}

void TestBpsDecoder::decodesWhatTheEncoderWrites_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");

    // 4099 is 512 words of eight bytes and 3 more, so the data does not end on a whole word.
    const QByteArray rom = varied(4099);
    // A change at every place of an eight-byte word, of every length up to nine.
    const QByteArray scattered = withRunsChanged(rom, 3, 37, 9);
    QTest::newRow("the same") << rom << rom;
    QTest::newRow("changes at every alignment") << rom << scattered;
    QTest::newRow("longer, and changed") << rom << scattered + varied(100);
    QTest::newRow("shorter, and changed") << rom << scattered.left(3000);
    QTest::newRow("from nothing") << QByteArray() << rom;
    QTest::newRow("to nothing") << rom << QByteArray();
    QTest::newRow("every byte changed") << rom << varied(4099).toHex().left(4099);
}

void TestBpsDecoder::decodesWhatTheEncoderWrites()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);

    const std::vector<std::uint8_t> patch = encodeBps(toBytes(source), toBytes(target));
    const BpsDecoding decoding = decodeBps(patch, toBytes(source));

    QCOMPARE(int(decoding.refusal.error), int(BpsReadError::None));
    QCOMPARE(toQt(decoding.target), target);
    // The header's checksums are what the encoder wrote, so they are compared with ones computed
    // here from the images.
    QCOMPARE(decoding.header.sourceCrc, crc32(source));
    QCOMPARE(decoding.header.targetCrc, crc32(target));
}

void TestBpsDecoder::findsTheRangesThatDiffer_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");

    const QByteArray rom = varied(1000);
    const QByteArray scattered = withRunsChanged(rom, 0, 13, 11);
    // Gives two ranges of one byte, at 0 and at 999. The last byte needs this row, as
    // withRunsChanged leaves it alone.
    QByteArray ends = rom;
    ends[0] = char(ends[0] + 1);
    ends[999] = char(ends[999] + 1);
    QTest::newRow("none") << rom << rom;
    QTest::newRow("first and last byte") << rom << ends;
    QTest::newRow("runs of every length and alignment") << rom << scattered;
    QTest::newRow("all") << rom << QByteArray(rom).fill('\0').replace(0, 1, "\1");
}

void TestBpsDecoder::findsTheRangesThatDiffer()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);

    // Byte by byte, the plain way.
    QList<QPair<qsizetype, qsizetype>> expected;
    // Indexes the target by the source's size, so the two images of a row must be equally long.
    for (qsizetype at = 0; at < source.size(); ++at) {
        if (source[at] == target[at])
            continue;
        // A byte right after the last range extends it: with {0, 1} held, a difference at 1 gives
        // {0, 2}. The ranges expected are therefore in rising order, and no two of them touch.
        if (!expected.isEmpty() && expected.back().first + expected.back().second == at)
            ++expected.back().second;
        else
            expected.append({at, 1});
    }
    QList<QPair<qsizetype, qsizetype>> found;
    for (const ByteRange& range : differingRanges(toBytes(source), toBytes(target)))
        found.append({qsizetype(range.offset), qsizetype(range.length)});
    QCOMPARE(found, expected);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBpsDecoder)
#include "tst_bps_decoder.moc"
