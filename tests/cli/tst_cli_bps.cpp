// vornic-patch's bps run as a process, its patch read back by a BPS reader of this test's
// own. The encoder's bytes are checked on their own in tests/formats.
#include "tests/support/bps_bytes.h"
#include "tests/support/cli_runner.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

#include <optional>

using VornicTest::crc32;
using VornicTest::readFile;
using VornicTest::runTool;
using VornicTest::ToolOutcome;
using VornicTest::varied;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// What applyBps gives on success: the image made, and the two CRC32s as the patch states them, by
// then checked against the source and that image.
struct Decoded {
    QByteArray target;
    quint32 sourceCrc = 0;
    quint32 targetCrc = 0;
};

// Reads a BPS patch as a patcher does, every action included, and applies it to source.
// Fails on a wrong size or checksum, as a patcher refuses such a patch.
std::optional<Decoded> applyBps(const QByteArray& source, const QByteArray& patch, QString& why)
{
    // Sets the reason and gives back the empty result in one step. The number readers below return
    // an empty value without a reason; their callers know what was being read and name it.
    const auto refuse = [&why](const char* reason) {
        why = reason;
        return std::nullopt;
    };
    // 19 bytes at least: the four of BPS1, three numbers of one byte or more, and three CRC32s of
    // four bytes.
    if (!patch.startsWith("BPS1") || patch.size() < 4 + 3 + 12)
        return refuse("not a BPS patch");
    // Where the three CRC32s start. Numbers and literal bytes must stop here, or checksums would
    // be read as actions.
    const qsizetype end = patch.size() - 12;
    qsizetype at = 4;
    // Seven bits a byte, lowest first; the high bit marks the last byte. Each further byte also
    // adds its own place value, so that no number has two spellings. For 300 the bytes are 2C 81:
    // 44, then 128 added on moving on, then 1 x 128. It advances at, so the order of calls is the
    // order in the patch.
    const auto number = [&]() -> std::optional<quint64> {
        quint64 value = 0, shift = 1;
        while (at < end) {
            const auto byte = static_cast<unsigned char>(patch[at++]);
            value += (byte & 0x7F) * shift;
            if (byte & 0x80)
                return value;
            shift <<= 7;
            value += shift;
        }
        return std::nullopt;
    };
    const auto sourceSize = number(), targetSize = number(), metadataSize = number();
    if (!sourceSize || !targetSize || !metadataSize)
        return refuse("header cut short");
    if (*sourceSize != quint64(source.size()))
        return refuse("the source has another size");
    // Metadata does not affect the target, so it is stepped over unread.
    at += qsizetype(*metadataSize);

    QByteArray target;
    // One cursor for each kind of copy, kept from action to action: an offset counts from where
    // the last copy of that kind ended, not from the start of the image.
    qint64 sourceCopyAt = 0, targetCopyAt = 0;
    while (at < end) {
        const auto action = number();
        if (!action)
            return refuse("action cut short");
        // The low two bits are the kind, the rest the length less one. 4,096 bytes of SourceRead
        // are 4095 << 2, and a length of zero cannot occur.
        const qsizetype length = qsizetype(*action >> 2) + 1;
        const auto relative = [&]() -> std::optional<qint64> {
            const auto offset = number();
            if (!offset)
                return std::nullopt;
            // The lowest bit is the sign, the rest the distance: 4 means two forward, 5 two back.
            return (*offset & 1 ? -1 : 1) * qint64(*offset >> 1);
        };
        switch (*action & 3) {
        case 0: // SourceRead
            // SourceRead has no offset: it copies from the place in the source that the target has
            // reached.
            if (target.size() + length > source.size())
                return refuse("SourceRead past the source's end");
            target += source.mid(target.size(), length);
            break;
        case 1: // TargetRead
            // The bytes stand in the patch itself, right behind the action, and at must move past
            // them before the next action is read.
            if (at + length > end)
                return refuse("TargetRead past the patch's end");
            target += patch.mid(at, length);
            at += length;
            break;
        case 2: { // SourceCopy
            const auto offset = relative();
            // The order matters: the offset must be there before it is added, and the cursor is
            // moved within the condition, so the range check sees its new place.
            if (!offset || (sourceCopyAt += *offset) < 0 || sourceCopyAt + length > source.size())
                return refuse("SourceCopy outside the source");
            target += source.mid(sourceCopyAt, length);
            sourceCopyAt += length;
            break;
        }
        case 3: { // TargetCopy, byte by byte: it may read what it writes
            const auto offset = relative();
            // Checking the start is enough. Every byte copied makes the target one longer, so the
            // cursor stays behind its end however long the copy is.
            if (!offset || (targetCopyAt += *offset) < 0 || targetCopyAt >= target.size())
                return refuse("TargetCopy outside the target");
            // With a target of one byte A, a copy of length 4 from 0 adds AAAA, each byte read
            // being one just written. Taking the stretch in one piece would find a single byte
            // there.
            for (qsizetype i = 0; i < length; ++i)
                target += target[targetCopyAt++];
            break;
        }
        }
    }
    if (quint64(target.size()) != *targetSize)
        return refuse("the target has another size than announced");

    // Little-endian, so the loop starts at the highest byte: 78 56 34 12 gives 0x12345678.
    const auto crcAt = [&](qsizetype offset) {
        quint32 value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(patch[offset + i]);
        return value;
    };
    Decoded decoded{target, crcAt(end), crcAt(end + 4)};
    if (decoded.sourceCrc != crc32(source))
        return refuse("the source's CRC32 does not match");
    if (decoded.targetCrc != crc32(target))
        return refuse("the target's CRC32 does not match");
    // The last CRC32 covers everything before it, the other two CRC32s included.
    if (crcAt(end + 8) != crc32(patch.left(end + 8)))
        return refuse("the patch's own CRC32 does not match");
    return decoded;
}

} // namespace

class TestBps final : public QObject
{
    Q_OBJECT

private slots:
    void patchTurnsTheRomIntoWhatApplyLeaves_data();
    void patchTurnsTheRomIntoWhatApplyLeaves();
};

// The rows hold no expected bytes. The test runs apply with the same pairs on the same ROM and
// takes its result as the measure for the patch.
void TestBps::patchTurnsTheRomIntoWhatApplyLeaves_data()
{
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QString>("rom"); // --rom's path; empty: file.bin
    QTest::addColumn<qsizetype>("romSize");

    const qsizetype fourMiB = VornicTest::kImageSize;
    QTest::newRow("one entry") << QStringList{"Lives (Start With)", "300"} << "" << fourMiB;
    QTest::newRow("entries sharing an offset")
        << QStringList{"Banana Counter", "5", "Brom (Jump Height)", "300"} << "" << fourMiB;
    // The two writes go to one entry, so the patch must hold the outcome of the last, not both.
    QTest::newRow("one entry twice")
        << QStringList{"characters:3", "1", "characters:3", "0"} << "" << fourMiB;
    // The third write's bytes before are the second's, not the first's.
    QTest::newRow("one entry three times")
        << QStringList{"characters:0", "1", "characters:0", "2", "characters:0", "3"} << ""
        << fourMiB;
    // Even if nothing changes, the patch must be complete, as applyBps checks its sizes and all
    // three CRC32s.
    QTest::newRow("a value with no writes") << QStringList{"characters:5", "2"} << "" << fourMiB;
    QTest::newRow("every entry") << QStringList{"characters:0", "65535", "characters:1", "100",
                                                "characters:2", "255",   "characters:3", "1",
                                                "characters:4", "1",     "characters:5", "1",
                                                "physics:0",    "256",   "physics:1",    "0",
                                                "physics:2",    "255"}
                                 << "" << fourMiB;
    // The ROM ends at the entry's last byte, 0x3FBA14: it fits, for bps as for apply.
    QTest::newRow("a ROM that ends at the entry's last byte")
        << QStringList{"physics:2", "7"} << "" << qsizetype(0x3FBA15);
    // Beyond what IPS can address: BPS has no such limit.
    QTest::newRow("a ROM above 16 MiB, by --rom")
        << QStringList{"physics:0", "300"} << "big.bin" << qsizetype(17 * 1024 * 1024);
}

void TestBps::patchTurnsTheRomIntoWhatApplyLeaves()
{
    QFETCH(QStringList, pairs);
    QFETCH(QString, rom);
    QFETCH(qsizetype, romSize);
    WorkingDirectory dir;
    const QString romName = rom.isEmpty() ? QStringLiteral("file.bin") : rom;
    const QStringList romOption = rom.isEmpty() ? QStringList{} : QStringList{"--rom", rom};
    const QByteArray source = varied(romSize);
    writeFile(romName, source);
    // A date far in the past, so that a rewrite of the ROM shows in its time even if it puts the
    // same bytes back.
    const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        // The block closes the file, so that it is not held open while the program runs.
        QFile file(romName);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }

    // bps has to run before apply, which changes the ROM in place.
    const ToolOutcome bps = runTool(QStringList{"bps", "-o", "out.bps"} + romOption + pairs);
    QVERIFY2(bps.status == 0, qPrintable(bps.err));
    QCOMPARE(bps.err, QString());
    QVERIFY2(*readFile(romName) == source, "bps changed the ROM");
    QCOMPARE(QFileInfo(romName).lastModified(), longAgo);
    // The ROM and the patch and nothing else, hidden files included: no journal or temporary file
    // may stay. The list is in order of name, and both ROM names come before out.bps.
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{romName, "out.bps"}));

    const ToolOutcome applied = runTool(QStringList{"apply"} + romOption + pairs);
    QVERIFY2(applied.status == 0, qPrintable(applied.err));
    const QByteArray expected = *readFile(romName);

    QString why;
    // Works on the source kept in memory, as the file now holds what apply left.
    const std::optional<Decoded> decoded = applyBps(source, *readFile("out.bps"), why);
    QVERIFY2(decoded, qPrintable(why));
    QVERIFY2(decoded->target == expected, "the patch does not give what apply gives");

    // It prints what apply prints for each write, and the checksums a patcher will check.
    QStringList bpsLines = bps.out.split('\n', Qt::SkipEmptyParts);
    QStringList applyLines = applied.out.split('\n', Qt::SkipEmptyParts);
    // The last lines differ, one telling of the patch and the other of the ROM. They are taken off
    // both lists, so that the lines about each write can be compared one to one.
    const QString summary = bpsLines.takeLast();
    applyLines.removeLast();
    QCOMPARE(bpsLines, applyLines);
    // Eight digits with zeros in front, in capitals: 0x1A2B becomes 00001A2B.
    const auto hex = [](quint32 crc) {
        return QString::number(crc, 16).rightJustified(8, '0').toUpper();
    };
    QCOMPARE(summary, "Wrote out.bps: a BPS patch from CRC32 " + hex(decoded->sourceCrc) +
                          " to CRC32 " + hex(decoded->targetCrc) + ".");
}

// Runs without a GUI; the .moc file included below belongs to the Q_OBJECT class declared above.
QTEST_GUILESS_MAIN(TestBps)
#include "tst_cli_bps.moc"
