// The checksums against the values the algorithms' own standards give, and md5sum and sha1sum
// print.
#include "checksum/checksums.h"

#include <QtTest>

using namespace VornicEditor;

class TestChecksums final : public QObject
{
    Q_OBJECT

private slots:
    void matchesTheStandardValues_data();
    void matchesTheStandardValues();
    void followsAChangeFromItsBytesAlone_data();
    void followsAChangeFromItsBytesAlone();
    void hashesAStreamAsItIsRead_data();
    void hashesAStreamAsItIsRead();
    void givesNoneForAStreamThatFails();
};

void TestChecksums::matchesTheStandardValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("crc32");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<QString>("sha1");

    QTest::newRow("nothing") << QByteArray() << "00000000"
                             << "d41d8cd98f00b204e9800998ecf8427e"
                             << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    QTest::newRow("abc") << QByteArray("abc") << "352441C2"
                         << "900150983cd24fb0d6963f7d28e17f72"
                         << "a9993e364706816aba3e25717850c26c9cd0d89d";
    QTest::newRow("123456789") << QByteArray("123456789") << "CBF43926"
                               << "25f9e794323b453885f5181f1b624d0b"
                               << "f7c3bc1d808e04732adf679965ccc34ca7ae3441";
    QTest::newRow("a million a's") << QByteArray(1000000, 'a') << "DC25BFBC"
                                   << "7707d6ae4e027c70eea2a935c2296f21"
                                   << "34aa973cd4c4daa4f61eeb2bdbad27316534016f";
}

void TestChecksums::matchesTheStandardValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, crc32);
    QFETCH(QString, md5);
    QFETCH(QString, sha1);

    const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         std::size_t(bytes.size()));
    const RomChecksums sums = checksumsOf(data);

    QCOMPARE(sums.size, quint64(bytes.size()));
    QCOMPARE(QString::fromStdString(crc32Text(sums.crc32)), crc32);
    QCOMPARE(crc32Of(data), sums.crc32);
    QVERIFY(sums.md5 && sums.sha1);
    QCOMPARE(QString::fromStdString(digestText(*sums.md5)), md5);
    QCOMPARE(QString::fromStdString(digestText(*sums.sha1)), sha1);
}

void TestChecksums::followsAChangeFromItsBytesAlone_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("one byte inside") << 1000 << 500 << QByteArray("x");
    QTest::newRow("the first byte") << 1000 << 0 << QByteArray("x");
    QTest::newRow("the last bytes") << 1000 << 997 << QByteArray("xyz");
    QTest::newRow("the whole file") << 10 << 0 << QByteArray("0123456789");
    QTest::newRow("longer than a chunk") << 100000 << 3 << QByteArray(9000, 'q');
    QTest::newRow("the same bytes") << 100 << 10 << QByteArray();
}

void TestChecksums::followsAChangeFromItsBytesAlone()
{
    QFETCH(int, size);
    QFETCH(int, offset);
    QFETCH(QByteArray, after);
    QByteArray before(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        before[i] = char(i * 7 + 3);
    QByteArray changed = before;
    changed.replace(offset, after.size(), after);
    const auto bytes = [](const QByteArray& array) {
        return std::span(reinterpret_cast<const std::uint8_t*>(array.constData()),
                         std::size_t(array.size()));
    };

    const std::uint32_t crc =
        crc32WithChange(crc32Of(bytes(before)), quint64(size), quint64(offset),
                        bytes(before.mid(offset, after.size())), bytes(after));

    QCOMPARE(crc, crc32Of(bytes(changed)));
}

namespace
{

// The bytes of a file of this size, handed out at most `most` bytes at a time.
struct ChoppedStream {
    std::vector<std::uint8_t> bytes;
    std::size_t most = 0;
    std::size_t at = 0;
    std::int64_t failAt = -1; // a read from here on fails

    std::int64_t operator()(std::span<std::uint8_t> buffer)
    {
        if (failAt >= 0 && at >= std::size_t(failAt))
            return -1;
        const std::size_t n = std::min({buffer.size(), most, bytes.size() - at});
        std::copy_n(bytes.begin() + std::ptrdiff_t(at), n, buffer.begin());
        at += n;
        return std::int64_t(n);
    }
};

std::vector<std::uint8_t> variedBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(i * 131 + (i >> 9));
    return bytes;
}

} // namespace

// The stream's pieces go round a ring of a few buffers, so the rows reach past one lap of it,
// in reads that are short, odd and of the buffer's whole size.
void TestChecksums::hashesAStreamAsItIsRead_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("most");

    QTest::newRow("nothing") << qsizetype(0) << qsizetype(4096);
    QTest::newRow("a few bytes at a time") << qsizetype(100'000) << qsizetype(7);
    QTest::newRow("pieces of an odd size") << qsizetype(9 << 20) << qsizetype(777'777);
    QTest::newRow("whole buffers") << qsizetype(11 << 20) << qsizetype(64 << 20);
}

void TestChecksums::hashesAStreamAsItIsRead()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, most);
    ChoppedStream stream{variedBytes(std::size_t(size)), std::size_t(most)};

    const std::optional<RomChecksums> streamed = checksumsOfStream(std::ref(stream));
    const RomChecksums whole = checksumsOf(stream.bytes);

    QVERIFY(streamed);
    QCOMPARE(streamed->size, whole.size);
    QCOMPARE(streamed->crc32, whole.crc32);
    QVERIFY(streamed->md5 && streamed->sha1);
    QCOMPARE(*streamed->md5, *whole.md5);
    QCOMPARE(*streamed->sha1, *whole.sha1);
}

void TestChecksums::givesNoneForAStreamThatFails()
{
    for (const std::int64_t failAt : {0, 3 << 20, 6 << 20}) {
        ChoppedStream stream{variedBytes(8 << 20), 1 << 20, 0, failAt};
        QVERIFY2(!checksumsOfStream(std::ref(stream)), qPrintable(QString::number(failAt)));
    }
}

QTEST_GUILESS_MAIN(TestChecksums)
#include "tst_checksums.moc"
