#include "rom_fixture.h"
#include "whole_file.h"

#include <QtTest>

#include <vector>

using namespace VornicEditor::Cli;
using VornicTest::readFile;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

std::vector<std::uint8_t> bytes(const QByteArray& text)
{
    return {text.begin(), text.end()};
}

QStringList entriesOf(const QString& directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestWholeFile final : public QObject
{
    Q_OBJECT

private slots:
    void replacesAnExistingFileWhole();
    void failureLeavesNoFileBehind_data();
    void failureLeavesNoFileBehind();
    void readsOneByteOfTheRom_data();
    void readsOneByteOfTheRom();
};

void TestWholeFile::replacesAnExistingFileWhole()
{
    WorkingDirectory dir;
    writeFile("out.ips", QByteArray(1000, 'x'));

    QVERIFY(writeWholeFile("out.ips", bytes("PATCHEOF")).ok());

    QCOMPARE(*readFile("out.ips"), QByteArray("PATCHEOF"));
    QCOMPARE(entriesOf(dir.path()), QStringList{"out.ips"});
}

void TestWholeFile::failureLeavesNoFileBehind_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    // The temporary file cannot even be made.
    QTest::newRow("missing folder") << "missing/out.ips"
                                    << "No such file or directory";
    // The temporary file is written in full, and only the rename fails.
    QTest::newRow("a folder under the name") << "taken"
                                             << "Is a directory";
}

void TestWholeFile::failureLeavesNoFileBehind()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    WorkingDirectory dir;
    QVERIFY(QDir().mkdir("taken"));
    writeFile("taken/keep", "kept");

    const FileResult result = writeWholeFile(path.toStdString(), bytes("PATCHEOF"));

    QVERIFY(!result.ok());
    QVERIFY2(QString::fromStdString(result.error).contains(reason), result.error.c_str());
    QCOMPARE(entriesOf(dir.path()), QStringList{"taken"});
    QCOMPARE(entriesOf(dir.filePath("taken")), QStringList{"keep"});
}

void TestWholeFile::readsOneByteOfTheRom_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("byte");      // -1: none
    QTest::addColumn<int>("shortSize"); // the size reported when the file is too short
    QTest::addColumn<QString>("error");

    QTest::newRow("the byte at 0x454F45") << 0x454F46 << 0x454F45 << 0x5A << 0 << "";
    QTest::newRow("the first byte") << 16 << 0 << 0x5A << 0 << "";
    QTest::newRow("a 4 MiB ROM ends before 0x454F45")
        << 4 * 1024 * 1024 << 0x454F45 << -1 << 4 * 1024 * 1024 << "";
    QTest::newRow("offset at the end") << 16 << 16 << -1 << 16 << "";
    QTest::newRow("no file") << -1 << 0 << -1 << 0 << "No such file or directory";
}

void TestWholeFile::readsOneByteOfTheRom()
{
    QFETCH(int, size);
    QFETCH(int, offset);
    QFETCH(int, byte);
    QFETCH(int, shortSize);
    QFETCH(QString, error);
    WorkingDirectory dir;
    if (size >= 0) {
        QByteArray rom(size, '\0');
        if (offset < size)
            rom[offset] = char(byte);
        writeFile("rom.bin", rom);
    }

    const ByteRead read = readByteAt("rom.bin", offset);

    QCOMPARE(read.byte.has_value(), byte >= 0);
    if (byte >= 0)
        QCOMPARE(int(*read.byte), byte);
    QCOMPARE(read.size, std::int64_t(shortSize));
    QCOMPARE(QString::fromStdString(read.error), error);
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_cli_whole_file.moc"
