// The copier header's one rule: 512 bytes more than a multiple of 32 KiB, and beneath them
// exactly the patch's source, or the image is taken as it is.
#include "formats/copier_header.h"
#include "tests/support/bps_bytes.h"
#include "tests/support/byte_vectors.h"

#include <QtTest>

using namespace VornicEditor;
using VornicTest::crc32;
using VornicTest::toBytes;
using VornicTest::varied;

class TestCopierHeader final : public QObject
{
    Q_OBJECT

private slots:
    void patchedBeneathOnlyByTheRule_data();
    void patchedBeneathOnlyByTheRule();
};

void TestCopierHeader::patchedBeneathOnlyByTheRule_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("source"); // the patch's
    QTest::addColumn<bool>("beneath");

    const QByteArray rom = varied(64 * 1024);
    const QByteArray header(512, '\x01');
    QTest::newRow("a header over the source") << header + rom << rom << true;
    QTest::newRow("the source itself") << rom << rom << false;
    QTest::newRow("a header over another ROM")
        << header + varied(64 * 1024 + 1).mid(1) << rom << false;
    QTest::newRow("a header over a ROM of another size")
        << header + rom << rom + QByteArray(32 * 1024, '\0') << false;
    QTest::newRow("511 bytes more") << header.left(511) + rom << rom.mid(0) << false;
    // The rule looks at the size first: 512 bytes more than a multiple of 32 KiB, of any
    // number of banks.
    QTest::newRow("a header over one bank")
        << header + rom.left(32 * 1024) << rom.left(32 * 1024) << true;
}

void TestCopierHeader::patchedBeneathOnlyByTheRule()
{
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, source);
    QFETCH(bool, beneath);
    const std::vector<std::uint8_t> bytes = toBytes(image);

    const auto found = beneathCopierHeader(bytes, quint64(source.size()), crc32(source));

    QCOMPARE(found.has_value(), beneath);
    if (beneath) {
        QCOMPARE(found->data(), bytes.data() + kCopierHeaderSize);
        QCOMPARE(found->size(), bytes.size() - kCopierHeaderSize);
    }
    QCOMPARE(looksHeadered(bytes.size()), image.size() % (32 * 1024) == 512);
}

QTEST_GUILESS_MAIN(TestCopierHeader)
#include "tst_copier_header.moc"
