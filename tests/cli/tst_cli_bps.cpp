// BPS export: the encoder's bytes against patches worked out by hand, and vornic-patch's bps
// run as a process, its patch read back by a BPS reader of this test's own.
#include "formats/bps_encoder.h"
#include "tests/support/cli_runner.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

#include <optional>

using VornicTest::readFile;
using VornicTest::runTool;
using VornicTest::ToolOutcome;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// CRC-32 as BPS and zlib define it, bit by bit, so that the checks do not rest on the
// library the program uses.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

QByteArray littleEndian(quint32 value)
{
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char(value >> shift & 0xFF);
    return bytes;
}

QByteArray toQt(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

std::vector<std::uint8_t> toBytes(const QByteArray& bytes)
{
    return {bytes.begin(), bytes.end()};
}

struct Decoded {
    QByteArray target;
    quint32 sourceCrc = 0;
    quint32 targetCrc = 0;
};

// Reads a BPS patch as a patcher does, every action included, and applies it to source.
// Fails on a wrong size or checksum, as a patcher refuses such a patch.
std::optional<Decoded> applyBps(const QByteArray& source, const QByteArray& patch, QString& why)
{
    const auto refuse = [&why](const char* reason) {
        why = reason;
        return std::nullopt;
    };
    if (!patch.startsWith("BPS1") || patch.size() < 4 + 3 + 12)
        return refuse("not a BPS patch");
    const qsizetype end = patch.size() - 12;
    qsizetype at = 4;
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
    at += qsizetype(*metadataSize);

    QByteArray target;
    qint64 sourceCopyAt = 0, targetCopyAt = 0;
    while (at < end) {
        const auto action = number();
        if (!action)
            return refuse("action cut short");
        const qsizetype length = qsizetype(*action >> 2) + 1;
        const auto relative = [&]() -> std::optional<qint64> {
            const auto offset = number();
            if (!offset)
                return std::nullopt;
            return (*offset & 1 ? -1 : 1) * qint64(*offset >> 1);
        };
        switch (*action & 3) {
        case 0: // SourceRead
            if (target.size() + length > source.size())
                return refuse("SourceRead past the source's end");
            target += source.mid(target.size(), length);
            break;
        case 1: // TargetRead
            if (at + length > end)
                return refuse("TargetRead past the patch's end");
            target += patch.mid(at, length);
            at += length;
            break;
        case 2: { // SourceCopy
            const auto offset = relative();
            if (!offset || (sourceCopyAt += *offset) < 0 || sourceCopyAt + length > source.size())
                return refuse("SourceCopy outside the source");
            target += source.mid(sourceCopyAt, length);
            sourceCopyAt += length;
            break;
        }
        case 3: { // TargetCopy, byte by byte: it may read what it writes
            const auto offset = relative();
            if (!offset || (targetCopyAt += *offset) < 0 || targetCopyAt >= target.size())
                return refuse("TargetCopy outside the target");
            for (qsizetype i = 0; i < length; ++i)
                target += target[targetCopyAt++];
            break;
        }
        }
    }
    if (quint64(target.size()) != *targetSize)
        return refuse("the target has another size than announced");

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
    if (crcAt(end + 8) != crc32(patch.left(end + 8)))
        return refuse("the patch's own CRC32 does not match");
    return decoded;
}

// Bytes that differ from their neighbours, so that a SourceRead from the wrong place, or a
// changed byte carried as unchanged, shows in the result.
QByteArray varied(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = char(state >> 16);
    }
    return bytes;
}

} // namespace

class TestBps final : public QObject
{
    Q_OBJECT

private slots:
    void encodesAsWorkedOutByHand_data();
    void encodesAsWorkedOutByHand();
    void patchTurnsTheRomIntoWhatApplyLeaves_data();
    void patchTurnsTheRomIntoWhatApplyLeaves();
};

void TestBps::encodesAsWorkedOutByHand_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("sizesAndActions"); // everything between "BPS1" and the CRCs

    const QByteArray row200 = varied(200);
    QByteArray changed200 = row200;
    changed200[150] = char(~row200[150]);

    QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray("\x80\x80\x80");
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
    QTest::newRow("target longer: the rest carried") << QByteArray("AB") << QByteArray("ABCD")
                                                     << QByteArray("\x82\x84\x80\x84\x85"
                                                                   "CD");
}

void TestBps::encodesAsWorkedOutByHand()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, sizesAndActions);
    QByteArray expected =
        "BPS1" + sizesAndActions + littleEndian(crc32(source)) + littleEndian(crc32(target));
    expected += littleEndian(crc32(expected));

    const QByteArray patch = toQt(VornicEditor::encodeBps(toBytes(source), toBytes(target)));

    QCOMPARE(patch.toHex(' '), expected.toHex(' '));
    QCOMPARE(VornicEditor::crc32Of(toBytes("123456789")), 0xCBF43926u);
}

void TestBps::patchTurnsTheRomIntoWhatApplyLeaves_data()
{
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QString>("rom"); // --rom's path; empty: file.bin
    QTest::addColumn<qsizetype>("romSize");

    const qsizetype fourMiB = VornicTest::kImageSize;
    QTest::newRow("one entry") << QStringList{"Lives (Start With)", "300"} << "" << fourMiB;
    QTest::newRow("entries sharing an offset")
        << QStringList{"Banana Counter", "5", "Brom (Jump Height)", "300"} << "" << fourMiB;
    QTest::newRow("one entry twice")
        << QStringList{"characters:3", "1", "characters:3", "0"} << "" << fourMiB;
    QTest::newRow("a value with no writes") << QStringList{"characters:5", "2"} << "" << fourMiB;
    QTest::newRow("every entry") << QStringList{"characters:0", "65535", "characters:1", "100",
                                                "characters:2", "255",   "characters:3", "1",
                                                "characters:4", "1",     "characters:5", "1",
                                                "physics:0",    "256",   "physics:1",    "0",
                                                "physics:2",    "255"}
                                 << "" << fourMiB;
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
    const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile file(romName);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }

    const ToolOutcome bps = runTool(QStringList{"bps", "-o", "out.bps"} + romOption + pairs);
    QVERIFY2(bps.status == 0, qPrintable(bps.err));
    QCOMPARE(bps.err, QString());
    QVERIFY2(*readFile(romName) == source, "bps changed the ROM");
    QCOMPARE(QFileInfo(romName).lastModified(), longAgo);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{romName, "out.bps"}));

    const ToolOutcome applied = runTool(QStringList{"apply"} + romOption + pairs);
    QVERIFY2(applied.status == 0, qPrintable(applied.err));
    const QByteArray expected = *readFile(romName);

    QString why;
    const std::optional<Decoded> decoded = applyBps(source, *readFile("out.bps"), why);
    QVERIFY2(decoded, qPrintable(why));
    QVERIFY2(decoded->target == expected, "the patch does not give what apply gives");

    // It prints what apply prints for each write, and the checksums a patcher will check.
    QStringList bpsLines = bps.out.split('\n', Qt::SkipEmptyParts);
    QStringList applyLines = applied.out.split('\n', Qt::SkipEmptyParts);
    const QString summary = bpsLines.takeLast();
    applyLines.removeLast();
    QCOMPARE(bpsLines, applyLines);
    const auto hex = [](quint32 crc) {
        return QString::number(crc, 16).rightJustified(8, '0').toUpper();
    };
    QCOMPARE(summary, "Wrote out.bps: a BPS patch from CRC32 " + hex(decoded->sourceCrc) +
                          " to CRC32 " + hex(decoded->targetCrc) + ".");
}

QTEST_GUILESS_MAIN(TestBps)
#include "tst_cli_bps.moc"
