// Undo and redo of a change that landed: the old bytes go back in reverse order, so that
// overlapping writes unwind to what stood before the first of them, and each step is refused
// when another program has changed the bytes it expects.
#include "patch/change_reversal.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

using namespace VornicEditor;
using VornicTest::readFile;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// "2:AABB 3:CC" as writes: offset, then the bytes in file order.
std::vector<RomWrite> writesOf(const QString& text)
{
    std::vector<RomWrite> writes;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        // The offset is decimal and the bytes are hex. A word needs its colon, and at most four
        // bytes fit the 32-bit value.
        const QStringList parts = word.split(':');
        const QByteArray bytes = QByteArray::fromHex(parts[1].toLatin1());
        std::uint32_t value = 0;
        // Runs from the last byte to the first, so that the first ends up lowest: 2C01 becomes
        // 0x012C, or 300, which is written back as 2C 01.
        for (qsizetype i = bytes.size(); i-- > 0;)
            value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
        writes.push_back(
            {static_cast<std::int32_t>(value), std::int32_t(bytes.size()), parts[0].toInt()});
    }
    return writes;
}

// Makes the writes on condition that the file still holds the expected bytes; writeRom reports
// RomError::Unexpected where it doesn't.
RomReport step(const std::vector<RomWrite>& writes,
               std::vector<std::array<std::uint8_t, 4>> expected)
{
    RomWriteOptions options;
    options.expectedBefore = std::move(expected);
    return writeRom(writes, options);
}

} // namespace

class TestChangeReversal final : public QObject
{
    Q_OBJECT

private slots:
    void undoAndRedoGiveTheFileBack_data();
    void undoAndRedoGiveTheFileBack();
    void undoRefusedAfterAnotherWriter();
};

void TestChangeReversal::undoAndRedoGiveTheFileBack_data()
{
    QTest::addColumn<QString>("change");

    QTest::newRow("one write") << "4:2C01";
    QTest::newRow("two apart") << "2:05 9:06";
    // Afterwards offsets 4 and 5 hold C8 01. Undo has to end at E4 E5, not at the 2C 01 that stood
    // between the two writes.
    QTest::newRow("the same offset twice") << "4:2C01 4:C8";
    QTest::newRow("overlapping by one byte") << "3:AABB 4:CCDD";
    QTest::newRow("wide over narrow") << "5:11 4:22334455";
}

void TestChangeReversal::undoAndRedoGiveTheFileBack()
{
    QFETCH(QString, change);
    WorkingDirectory dir;
    QByteArray original;
    // The byte at offset i is E0 + i, so no two are alike and one put back at the wrong offset
    // shows.
    for (char i = 0; i < 16; ++i)
        original += char(0xE0 + i);
    writeFile("file.bin", original);

    const RomReport applied = writeRom(writesOf(change));
    QVERIFY2(applied.ok(), applied.message().c_str());
    const QByteArray changed = *readFile("file.bin");

    const std::vector<RomWrite> undo = undoWrites(applied.changes);
    // The expected bytes come from the recorded change, not from the file: taken from the file,
    // they would match whatever another program had left there.
    const RomReport undone = step(undo, bytesAfterChange(applied.changes, undo));
    QVERIFY2(undone.ok(), undone.message().c_str());
    QCOMPARE(*readFile("file.bin"), original);

    const std::vector<RomWrite> redo = redoWrites(applied.changes);
    // Redo starts from the undone file, so it expects the bytes from before the change.
    const RomReport redone = step(redo, bytesBeforeChange(applied.changes, redo));
    QVERIFY2(redone.ok(), redone.message().c_str());
    QCOMPARE(*readFile("file.bin"), changed);
}

void TestChangeReversal::undoRefusedAfterAnotherWriter()
{
    WorkingDirectory dir;
    const QByteArray original(16, '\xE0');
    writeFile("file.bin", original);
    const RomReport applied = writeRom(writesOf("2:05 9:06"));
    QVERIFY(applied.ok());

    QByteArray meddled = *readFile("file.bin");
    // Alters one of the two changed bytes, 06 to 07; offset 2 still matches.
    meddled[9] = '\x07';
    writeFile("file.bin", meddled);
    const std::vector<RomWrite> undo = undoWrites(applied.changes);
    const RomReport undone = step(undo, bytesAfterChange(applied.changes, undo));
    QCOMPARE(undone.error, RomError::Unexpected);
    QCOMPARE(undone.failedOffset, 9);
    // Offset 2 keeps its 05 too: a refused undo puts back nothing, not even where the bytes still
    // match.
    QCOMPARE(*readFile("file.bin"), meddled);
}

QTEST_GUILESS_MAIN(TestChangeReversal)
#include "tst_change_reversal.moc"
