// A change that names the bytes its ranges must hold lands only when they do: someone else's
// change in between refuses it whole, before a byte moves.
#include "rom/rom_writer.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

using namespace VornicEditor;
using VornicTest::readFile;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

// Runs the same two writes over a 16-byte file for each data row, varying only the bytes the
// caller claims to find there. The test slot cuts the row's flat byte string into one four-byte
// entry per write and passes them to writeRom in the options. A row with failedWrite -1 must
// change the file; any other row must name the mismatching write and leave the file as it was.
class TestRomExpectedBytes final : public QObject
{
    Q_OBJECT

private slots:
    void landsOnlyOverTheExpectedBytes_data();
    void landsOnlyOverTheExpectedBytes();
};

void TestRomExpectedBytes::landsOnlyOverTheExpectedBytes_data()
{
    QTest::addColumn<QByteArray>("expected"); // 4 bytes per write, as RomWriteOptions holds them
    QTest::addColumn<int>("failedWrite");     // -1: the change lands

    // The file holds 00 01 02 ... 0F; the writes go to 2 (two bytes) and 8 (one byte).
    QTest::newRow("both as expected") << QByteArray::fromHex("02030000"
                                                             "08000000")
                                      << -1;
    // The FF bytes lie past each write's byteCount, two for the first and one for the second, so
    // they must not be compared.
    QTest::newRow("only the first byteCount bytes count") << QByteArray::fromHex("0203FFFF"
                                                                                 "08FFFFFF")
                                                          << -1;
    QTest::newRow("the first range differs") << QByteArray::fromHex("02040000"
                                                                    "08000000")
                                             << 0;
    // The first range matches here, so a writer that checked each range just before writing it
    // would already have changed offset 2.
    QTest::newRow("the last range differs") << QByteArray::fromHex("02030000"
                                                                   "09000000")
                                            << 1;
}

void TestRomExpectedBytes::landsOnlyOverTheExpectedBytes()
{
    QFETCH(QByteArray, expected);
    QFETCH(int, failedWrite);
    WorkingDirectory dir;
    QByteArray before;
    for (char i = 0; i < 16; ++i)
        before += i;
    writeFile("file.bin", before);

    // Multi-byte values land low byte first: 0xAABB at offset 2 becomes BB AA.
    const std::vector<RomWrite> writes{{0xAABB, 2, 2}, {0xCC, 1, 8}};
    RomWriteOptions options;
    // Entries pair with writes by index: eight bytes give two entries, for writes[0] and
    // writes[1].
    for (qsizetype at = 0; at < expected.size(); at += 4) {
        std::array<std::uint8_t, 4> bytes{};
        for (std::size_t i = 0; i < 4; ++i)
            bytes[i] = static_cast<std::uint8_t>(expected[at + qsizetype(i)]);
        options.expectedBefore.push_back(bytes);
    }
    const RomReport report = writeRom(writes, options);

    if (failedWrite < 0) {
        QVERIFY2(report.ok(), report.message().c_str());
        // replace edits before in place, which is harmless only because this branch returns before
        // the comparison with the untouched bytes below.
        QCOMPARE(*readFile("file.bin"), before.replace(2, 2, "\xBB\xAA").replace(8, 1, "\xCC"));
        return;
    }
    QCOMPARE(report.error, RomError::Unexpected);
    QCOMPARE(report.failedWrite, std::size_t(failedWrite));
    QCOMPARE(report.failedOffset, writes[std::size_t(failedWrite)].offset);
    QVERIFY(!report.touchedFile);
    QCOMPARE(*readFile("file.bin"), before);
    const QString message = QString::fromStdString(report.message());
    QVERIFY2(message.contains("file.bin") && message.contains("another program") &&
                 message.endsWith("Nothing was written."),
             qPrintable(message));
}

QTEST_GUILESS_MAIN(TestRomExpectedBytes)
#include "tst_rom_expected_bytes.moc"
