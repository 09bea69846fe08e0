// Several patches' writes merged into one change: what lands, and the collisions refused with
// the patches and offsets they name.
#include "formats/ips_decoder.h"
#include "formats/patch_merge.h"

#include <QtTest>

#include <map>

using namespace VornicEditor;

namespace
{

// A write as a table row gives it: the offset and its bytes.
struct Write {
    quint64 offset;
    QByteArray bytes;
};

using Patch = QList<Write>;

// The bytes every patch leaves, offset by offset, worked out the plain way: each patch's
// writes in turn, and a collision where two patches leave different bytes.
std::map<quint64, char> landed(const QList<Patch>& patches)
{
    std::map<quint64, char> bytes;
    for (const Patch& patch : patches) {
        // Each patch is first settled on its own, a later write over an earlier one, so that only
        // its final bytes meet the other patches'.
        std::map<quint64, char> own;
        for (const Write& write : patch) {
            for (qsizetype i = 0; i < write.bytes.size(); ++i)
                own[write.offset + quint64(i)] = write.bytes[i];
        }
        // insert() keeps a byte that is already there, so the earlier patch's byte stays. The
        // result is the full answer only where the patches agree, and mergesWhatAgrees() checks
        // ok() before it compares.
        bytes.insert(own.begin(), own.end());
    }
    return bytes;
}

// Holds the writes beside the result made from them, so that both last until the checks are done.
struct Merge {
    std::vector<PatchWrites> patches;
    MergedWrites merged;
};

// The spans point into the byte arrays of the caller's list and copy nothing, so that list must
// outlive the writes in the returned Merge.
Merge merge(const QList<Patch>& patches)
{
    Merge result;
    for (qsizetype p = 0; p < patches.size(); ++p) {
        PatchWrites writes{"patch" + std::to_string(p), {}};
        for (const Write& write : patches[p])
            writes.writes.push_back(
                {write.offset, std::span(reinterpret_cast<const std::uint8_t*>(write.bytes.data()),
                                         std::size_t(write.bytes.size()))});
        result.patches.push_back(std::move(writes));
    }
    result.merged = mergePatchWrites(result.patches);
    return result;
}

} // namespace

Q_DECLARE_METATYPE(QList<Patch>)
Q_DECLARE_METATYPE(QList<quint64>)

class TestPatchMerge final : public QObject
{
    Q_OBJECT

private slots:
    void mergesWhatAgrees_data();
    void mergesWhatAgrees();
    void refusesACollision_data();
    void refusesACollision();
    void mergesAnIpsAndABpsPatch_data();
    void mergesAnIpsAndABpsPatch();
};

void TestPatchMerge::mergesWhatAgrees_data()
{
    QTest::addColumn<QList<Patch>>("patches");
    QTest::addColumn<int>("rangeCount");

    QTest::newRow("nothing") << QList<Patch>{} << 0;
    QTest::newRow("one patch, its writes apart") << QList<Patch>{{{10, "ab"}, {20, "c"}}} << 2;
    // What is left is "ZXYd": the last write wins at 10, the second at 11 and 12, the first only
    // at 13.
    QTest::newRow("a later write of a patch over its earlier one")
        << QList<Patch>{{{10, "abcd"}, {11, "XY"}, {10, "Z"}}} << 1;
    // The order is turned round here: "abcd" comes last and covers "XY" completely.
    QTest::newRow("an earlier write that outlasts a later one inside it")
        << QList<Patch>{{{11, "XY"}, {10, "abcd"}}} << 1;
    QTest::newRow("two patches far apart") << QList<Patch>{{{10, "ab"}}, {{100, "cd"}}} << 2;
    // The first patch ends at 12, where the second begins. Ranges that touch are joined, whichever
    // patch they come from.
    QTest::newRow("two patches side by side: one range")
        << QList<Patch>{{{10, "ab"}}, {{12, "cd"}}} << 1;
    // Both write "cd" at 12 and 13, so the overlap is no collision and the range runs from 10 to
    // 16.
    QTest::newRow("two patches writing the same bytes agree")
        << QList<Patch>{{{10, "abcd"}}, {{12, "cdef"}}} << 1;
    // Only what a patch leaves is compared. The "x" is gone before the other patch is looked at.
    QTest::newRow("a byte one patch wrote and then wrote back agrees with the other")
        << QList<Patch>{{{10, "x"}, {10, "y"}}, {{10, "y"}}} << 1;
    // The third patch fills 4 and 5 and repeats the first one's "a" at 1. This leaves 0 to 5, 8 to
    // 9 and 12 to 13.
    QTest::newRow("three patches interleaved")
        << QList<Patch>{{{0, "aa"}, {8, "bb"}}, {{2, "cc"}, {12, "dd"}}, {{4, "ee"}, {1, "a"}}}
        << 3;
}

void TestPatchMerge::mergesWhatAgrees()
{
    QFETCH(QList<Patch>, patches);
    QFETCH(int, rangeCount);

    const Merge result = merge(patches);
    QVERIFY(result.merged.ok());

    std::map<quint64, char> found;
    quint64 previousEnd = 0;
    for (const MergedRange& range : result.merged.ranges) {
        // The comparison is strict because touching ranges should have been joined. The first
        // range is let through, since it may start at 0, where previousEnd also starts.
        QVERIFY2(found.empty() || range.offset > previousEnd, "ranges in order, apart");
        const auto bytes = result.merged.bytesOf(range);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            found[range.offset + i] = char(bytes[i]);
        previousEnd = range.offset + range.length;
    }
    QCOMPARE(found, landed(patches));
    QCOMPARE(int(result.merged.ranges.size()), rangeCount);
}

void TestPatchMerge::refusesACollision_data()
{
    QTest::addColumn<QList<Patch>>("patches");
    QTest::addColumn<int>("firstPatch");
    QTest::addColumn<int>("secondPatch");
    QTest::addColumn<QList<quint64>>("offsets");
    QTest::addColumn<QByteArray>("bytes"); // what each writes at the first offset

    QTest::newRow("one byte") << QList<Patch>{{{10, "a"}}, {{10, "b"}}} << 0 << 1
                              << QList<quint64>{10} << QByteArray("ab");
    // The patches agree on 12, 13 and 15 and differ only at 14, where "e" meets "X".
    QTest::newRow("inside an agreeing overlap") << QList<Patch>{{{10, "abcdef"}}, {{12, "cdXf"}}}
                                                << 0 << 1 << QList<quint64>{14} << QByteArray("eX");
    // They differ at 2, 3, 4, 7, 8 and 9, and the list stops after four. It goes on across the gap
    // between the second patch's two writes.
    QTest::newRow("at most four offsets named, in order")
        << QList<Patch>{{{0, "aaaaaaaaaa"}}, {{2, "bbb"}, {7, "bbbb"}}} << 0 << 1
        << QList<quint64>{2, 3, 4, 7} << QByteArray("ab");
    QTest::newRow("a patch's last word counts, not its first")
        << QList<Patch>{{{10, "y"}, {10, "x"}}, {{10, "y"}}} << 0 << 1 << QList<quint64>{10}
        << QByteArray("xy");
    // The third patch writes "c" at 3 to 5 and meets the second at 5. The first patch is not
    // involved, so the indexes are 1 and 2.
    QTest::newRow("the second and third of three")
        << QList<Patch>{{{0, "a"}}, {{5, "b"}}, {{3, "cccZ"}}} << 1 << 2 << QList<quint64>{5}
        << QByteArray("bc");
    // Patches 0 and 1 differ at 5, patches 1 and 2 already at 0. The lowest offset decides, not
    // the order of the patches.
    QTest::newRow("the pair that disagrees first is named")
        << QList<Patch>{{{5, "a"}}, {{0, "bbbbbb"}}, {{0, "c"}}} << 1 << 2 << QList<quint64>{0}
        << QByteArray("bc");
    // All three cover the stretch: the first pair looked at disagrees only at 18, a later
    // one at 12 already.
    QTest::newRow("of three over one stretch, the pair that disagrees lowest")
        << QList<Patch>{{{10, "aaaaaaaaaa"}}, {{10, "aaaaaaaaxa"}}, {{10, "aayaaaaaaa"}}} << 0 << 2
        << QList<quint64>{12} << QByteArray("ay");
}

void TestPatchMerge::refusesACollision()
{
    QFETCH(QList<Patch>, patches);
    QFETCH(int, firstPatch);
    QFETCH(int, secondPatch);
    QFETCH(QList<quint64>, offsets);
    QFETCH(QByteArray, bytes);

    const Merge result = merge(patches);

    QVERIFY(!result.merged.ok());
    const WriteCollision& collision = result.merged.collision;
    QCOMPARE(int(collision.firstPatch), firstPatch);
    QCOMPARE(int(collision.secondPatch), secondPatch);
    QCOMPARE(QList<quint64>(collision.offsets.begin(), collision.offsets.end()), offsets);
    // The two bytes belong to the first offset in the list, in the order of firstPatch and
    // secondPatch.
    QCOMPARE(char(collision.firstByte), bytes[0]);
    QCOMPARE(char(collision.secondByte), bytes[1]);
    // A collision leaves no ranges, not even for stretches where the patches agree.
    QVERIFY(result.merged.ranges.empty());
}

void TestPatchMerge::mergesAnIpsAndABpsPatch_data()
{
    QTest::addColumn<QByteArray>("bpsTarget"); // the ROM with the BPS patch's changes
    QTest::addColumn<bool>("collides");
    QTest::addColumn<QByteArray>("merged"); // the ROM with both, when they do not collide

    const QByteArray rom(32, '.');
    // The IPS patch: "ab" at 4, and a run of four 'z' from 20.
    QTest::newRow("apart") << QByteArray("..........XY....................") << false
                           << QByteArray("....ab....XY........zzzz........");
    // Both write "ab" at 4 and 5; the BPS patch adds the "c" at 6.
    QTest::newRow("the same bytes where they meet")
        << QByteArray("....abc.........................") << false
        << QByteArray("....abc.............zzzz........");
    // The "Q" is at 21, the second byte of the run from 20 to 23, so the collision can only be
    // found if the run's bytes are compared one by one.
    QTest::newRow("different bytes inside the run")
        << QByteArray(".....................Q..........") << true << QByteArray();
}

void TestPatchMerge::mergesAnIpsAndABpsPatch()
{
    QFETCH(QByteArray, bpsTarget);
    QFETCH(bool, collides);
    QFETCH(QByteArray, merged);
    const QByteArray rom(32, '.');
    // Written out by hand: offset 4 and size 2, then offset 0x14, size 0 for a run, length 4 and
    // its byte. The lengths 5 and 7 are given because the headers hold zero bytes.
    const QByteArray ips = "PATCH" + QByteArray("\0\0\x04\0\x02", 5) + "ab" +
                           QByteArray("\0\0\x14\0\0\0\x04", 7) + "z" + "EOF";
    const auto bytes = [](const QByteArray& array) {
        return std::span(reinterpret_cast<const std::uint8_t*>(array.data()),
                         std::size_t(array.size()));
    };
    const IpsDecoding decoding = decodeIps(bytes(ips));
    QVERIFY(decoding.ok());
    // The decoded run carries no bytes of its own, so writesOfIps() is also given this object to
    // take them from.
    const IpsRunBytes runs(decoding.records);

    // The BPS side is given as source and target images, not as patch bytes. Where the two are
    // equal nothing counts as written; otherwise the target's '.' at 4 would collide with the IPS
    // patch's "a" in the first row.
    const std::vector<PatchWrites> patches{writesOfIps("a.ips", decoding, runs),
                                           writesOfBps("b.bps", bytes(rom), bytes(bpsTarget))};
    const MergedWrites result = mergePatchWrites(patches);

    QCOMPARE(!result.ok(), collides);
    if (collides) {
        // The collision holds indexes into the list that was merged, so the names are looked up
        // there.
        QCOMPARE(patches[result.collision.firstPatch].name, std::string("a.ips"));
        QCOMPARE(patches[result.collision.secondPatch].name, std::string("b.bps"));
        QCOMPARE(result.collision.offsets, std::vector<std::uint64_t>{21});
        // There are no ranges to apply after a collision, and the row's merged image is empty.
        return;
    }
    QByteArray applied = rom;
    for (const MergedRange& range : result.ranges) {
        const auto written = result.bytesOf(range);
        // As many bytes are replaced as are put in, so the image keeps its 32 bytes and later
        // offsets stay right.
        applied.replace(
            qsizetype(range.offset), qsizetype(written.size()),
            QByteArray(reinterpret_cast<const char*>(written.data()), qsizetype(written.size())));
    }
    QCOMPARE(applied, merged);
}

QTEST_GUILESS_MAIN(TestPatchMerge)
#include "tst_patch_merge.moc"
