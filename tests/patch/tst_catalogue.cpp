/*
 * Pins down the patch catalogue from outside: what its two lists show, which bytes a value turns
 * into, and what reaches the ROM when an entry is applied. The tests of lists and values touch no
 * file and compare writesFor's result as text, so a wrong byte, offset or order is readable in the
 * failure. The last two tests first put a file.bin into a WorkingDirectory, because applyEntry is
 * given no path, and then compare the whole file with the image they expect.
 */
#include "patch/catalogue.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

using namespace VornicEditor;
using VornicTest::readFile;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

// PatchList is a column type in the data tables, and QTest::addColumn and QFETCH handle it as a
// metatype. The macro specialises a Qt template, so it stands outside the namespaces.
Q_DECLARE_METATYPE(PatchList)

namespace
{

// Writes as text, "bytes@offset" each, least significant byte first: "2C01@A362 FF@3FBA14".
QString describe(const std::vector<RomWrite>& writes)
{
    QStringList parts;
    for (const RomWrite& w : writes) {
        // The bytes come in the order they go into the file, so 300 in two bytes gives 2C and then
        // 01. The loop stops at byteCount, which leaves out bytes the write doesn't use.
        const auto bytes = bytesOf(w);
        QString text;
        for (int i = 0; i < w.byteCount; ++i)
            text += QStringLiteral("%1").arg(bytes[static_cast<std::size_t>(i)], 2, 16, QChar('0'));
        parts << text.toUpper() + "@" + QString::number(w.offset, 16).toUpper();
    }
    // An empty list joins to an empty string, which is how the table spells an entry that writes
    // nothing.
    return parts.join(' ');
}

// Precondition: index names an entry of list, since findEntry answers null for other indexes and
// the result is dereferenced. Q_ASSERT checks this in debug builds.
const PatchEntry& entry(PatchList list, int index)
{
    const PatchEntry* e = findEntry(list, index);
    Q_ASSERT(e);
    return *e;
}

} // namespace

class TestCatalogue final : public QObject
{
    Q_OBJECT

private slots:
    void entriesStandAsTheListsShowThem_data();
    void entriesStandAsTheListsShowThem();
    void indexOutsideListNamesNoEntry();
    void writesForValue_data();
    void writesForValue();
    void applyingWritesTheBytesIntoTheImage();
    void failedApplyAsksForNoConfirmation();
};

// Rows are labelled by list and index, C for Characters and P for Physics. Texts are compared
// character for character, so spelling, spaces and line breaks must match the catalogue exactly,
// and a change there has to be made here too.
void TestCatalogue::entriesStandAsTheListsShowThem_data()
{
    QTest::addColumn<PatchList>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("maximum"); // 0: unchanged
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("confirms");

    using enum PatchList;
    QTest::newRow("C0") << Characters << 0 << "Lives (Start With)"
                        << "Address = 0x3882b8" << 0 << "Images\\UI\\Life_Baloon_Red.gif" << false;
    QTest::newRow("C1") << Characters << 1 << "Baddy Hit Counter"
                        << "Address = 0x3FFA70" << 100 << "Images\\UI\\Nibbet.gif" << false;
    QTest::newRow("C2") << Characters << 2 << "Banana Counter"
                        << "Address = 0xA362 , 0xA36B " << 255 << "Images\\BananaBunch.gif"
                        << false;
    QTest::newRow("C3") << Characters << 3 << "Brom Invinsibelity"
                        << "Address = 0x3FA2A0\n Value of '1' equals true" << 1 << "" << false;
    QTest::newRow("C4") << Characters << 4 << "Kill Enemies on Contact"
                        << "Address = 0x3FD320, 0x3FA79B, 0x3686A2\n Value of '1' equals true" << 1
                        << "" << false;
    QTest::newRow("C5") << Characters << 5 << "Keep Animals After completing levels."
                        << "Address = 0x8394, 0x3883CB\n Value of '1' equals true" << 0 << ""
                        << false;
    QTest::newRow("P0") << Physics << 0 << "Brom (Jump Height)"
                        << "Address = 0xA362, 0x3FB964" << 0 << "" << false;
    QTest::newRow("P1") << Physics << 1 << "Brom Jump Multiple Times in mid air."
                        << "Address = 0x3FB925, 0x3FB924" << 100 << "" << true;
    QTest::newRow("P2") << Physics << 2 << "Animal Jump Height"
                        << "Address = 0x3FBA14" << 255 << "" << true;
}

void TestCatalogue::entriesStandAsTheListsShowThem()
{
    QFETCH(PatchList, list);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(int, maximum);
    QFETCH(QString, picture);
    QFETCH(bool, confirms);

    const PatchEntry* e = findEntry(list, index);
    QVERIFY(e);
    // Compares addresses, not contents: findEntry has to point into the same storage that
    // entriesOf gives out, not at a copy.
    QCOMPARE(&entriesOf(list)[static_cast<std::size_t>(index)], e);
    QCOMPARE(QString::fromUtf8(e->itemText.data(), qsizetype(e->itemText.size())), text);
    QCOMPARE(QString::fromUtf8(e->caption.data(), qsizetype(e->caption.size())), caption);
    // An entry without a maximum to set has no value here, which value_or turns into the 0 used in
    // the table.
    QCOMPARE(e->maximumToSet().value_or(0), maximum);
    QCOMPARE(QString::fromUtf8(e->picturePath.data(), qsizetype(e->picturePath.size())), picture);
    QCOMPARE(e->confirms, confirms);
}

void TestCatalogue::indexOutsideListNamesNoEntry()
{
    // The sizes fix the bounds tried below: 6 and 3 are the first indexes past the end. An entry
    // added to a list moves its bound and calls for new rows in both data tables.
    QCOMPARE(entriesOf(PatchList::Characters).size(), std::size_t{6});
    QCOMPARE(entriesOf(PatchList::Physics).size(), std::size_t{3});
    for (int index : {-1, 6, 100, std::numeric_limits<int>::min()})
        QVERIFY(!findEntry(PatchList::Characters, index));
    for (int index : {-1, 3})
        QVERIFY(!findEntry(PatchList::Physics, index));
}

// The values sit around the points where the outcome changes: 255 is the largest that fits one
// byte and 256 the smallest that takes two, while 0, 1 and 2 tell apart the values a switch entry
// acts on. 256 is 0x0100 and so stands as 0001, low byte first.
void TestCatalogue::writesForValue_data()
{
    QTest::addColumn<PatchList>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("v");
    QTest::addColumn<QString>("writes");

    struct Row {
        PatchList list;
        int index;
        int v;
        const char* writes;
    };
    using enum PatchList;
    // clang-format off
    const Row rows[] = {
        {Characters, 0, 0, "00@3882B8"},
        {Characters, 0, 1, "01@3882B8"},
        {Characters, 0, 2, "02@3882B8"},
        {Characters, 0, 255, "FF@3882B8"},
        {Characters, 0, 256, "0001@3882B8"},
        {Characters, 0, 65535, "FFFF@3882B8"},
        {Characters, 1, 0, "00@3FFA70"},
        {Characters, 1, 1, "01@3FFA70"},
        {Characters, 1, 2, "02@3FFA70"},
        {Characters, 1, 255, "FF@3FFA70"},
        {Characters, 1, 256, "0001@3FFA70"},
        {Characters, 1, 65535, "FFFF@3FFA70"},
        // v + 1 keeps the byte count of v: 255 writes FF and then a single 00.
        {Characters, 2, 0, "00@A362 01@A36B"},
        {Characters, 2, 1, "01@A362 02@A36B"},
        {Characters, 2, 2, "02@A362 03@A36B"},
        {Characters, 2, 254, "FE@A362 FF@A36B"},
        {Characters, 2, 255, "FF@A362 00@A36B"},
        {Characters, 2, 256, "0001@A362 0101@A36B"},
        {Characters, 2, 65535, "FFFF@A362 0000@A36B"},
        {Characters, 3, 0, "A4@3FA2A0"},
        {Characters, 3, 1, "60@3FA2A0"},
        {Characters, 3, 2, "A4@3FA2A0"},
        {Characters, 3, 255, "A4@3FA2A0"},
        {Characters, 3, 256, "A4@3FA2A0"},
        {Characters, 3, 65535, "A4@3FA2A0"},
        {Characters, 4, 0, ""},
        {Characters, 4, 1, "82@3FC746 82@3FD320 00@3FA79B EA@3686A2"},
        {Characters, 4, 2, ""},
        {Characters, 4, 255, ""},
        {Characters, 4, 256, ""},
        {Characters, 4, 65535, ""},
        {Characters, 5, 0, ""},
        {Characters, 5, 1, "60@8394 65@3883CB"},
        {Characters, 5, 2, ""},
        {Characters, 5, 255, ""},
        {Characters, 5, 256, ""},
        {Characters, 5, 65535, ""},
        {Physics, 0, 0, "00@A362 00@3FB964"},
        {Physics, 0, 1, "01@A362 01@3FB964"},
        {Physics, 0, 2, "02@A362 02@3FB964"},
        {Physics, 0, 255, "FF@A362 FF@3FB964"},
        {Physics, 0, 256, "0001@A362 0001@3FB964"},
        {Physics, 0, 300, "2C01@A362 2C01@3FB964"},
        {Physics, 0, 65535, "FFFF@A362 FFFF@3FB964"},
        // The higher offset first, whatever the value.
        {Physics, 1, 0, "29@3FB925 80@3FB924"},
        {Physics, 1, 1, "29@3FB925 80@3FB924"},
        {Physics, 1, 2, "29@3FB925 80@3FB924"},
        {Physics, 1, 255, "29@3FB925 80@3FB924"},
        {Physics, 1, 256, "29@3FB925 80@3FB924"},
        {Physics, 1, 65535, "29@3FB925 80@3FB924"},
        // Always one byte: the low byte of v.
        {Physics, 2, 0, "00@3FBA14"},
        {Physics, 2, 1, "01@3FBA14"},
        {Physics, 2, 2, "02@3FBA14"},
        {Physics, 2, 200, "C8@3FBA14"},
        {Physics, 2, 255, "FF@3FBA14"},
        {Physics, 2, 256, "00@3FBA14"},
        {Physics, 2, 65535, "FF@3FBA14"},
    };
    // clang-format on
    for (const Row& r : rows) {
        QTest::addRow("%s %d, v=%d", r.list == Characters ? "Characters" : "Physics", r.index, r.v)
            << r.list << r.index << r.v << QString(r.writes);
    }
}

void TestCatalogue::writesForValue()
{
    QFETCH(PatchList, list);
    QFETCH(int, index);
    QFETCH(int, v);
    QFETCH(QString, writes);
    // The comparison is on the joined text, so the order of the writes counts as well as their
    // bytes.
    QCOMPARE(describe(writesFor(entry(list, index), v)), writes);
}

void TestCatalogue::applyingWritesTheBytesIntoTheImage()
{
    WorkingDirectory dir;
    const QByteArray blank(VornicTest::kImageSize, '\0');
    writeFile("file.bin", blank);

    // Value 1 makes this entry's four one-byte writes; the other values tried in the table above
    // make none.
    ApplyResult result = applyEntry(entry(PatchList::Characters, 4), 1);
    QVERIFY2(result.ok(), result.message().c_str());
    QVERIFY(!result.confirms);
    result = applyEntry(entry(PatchList::Physics, 2), 200);
    QVERIFY(result.ok());
    // On success confirms follows the entry: false for Characters 4 above, true for Physics 2.
    QVERIFY(result.confirms);
    // No writes at all still counts as applied, and touches nothing.
    QVERIFY(applyEntry(entry(PatchList::Characters, 5), 2).ok());

    // Both applies land in the one file, so the expected image carries the bytes of both.
    // Comparing the full image also catches a write that strays to another offset.
    QByteArray expected = blank;
    expected[0x3FC746] = '\x82';
    expected[0x3FD320] = '\x82';
    expected[0x3FA79B] = '\x00';
    expected[0x3686A2] = '\xEA';
    expected[0x3FBA14] = '\xC8';
    QCOMPARE(*readFile("file.bin"), expected);
}

// Physics 1 confirms on success, as the first table states, so a false here comes from the failure
// and not from the entry. Its offsets, 0x3FB924 and 0x3FB925, lie past the file's 0x100000 bytes.
void TestCatalogue::failedApplyAsksForNoConfirmation()
{
    WorkingDirectory dir;
    // A 1 MiB file cannot be this game's ROM: the patch reaches far beyond its end.
    const QByteArray small(1024 * 1024, '\x33');
    writeFile("file.bin", small);

    const ApplyResult result = applyEntry(entry(PatchList::Physics, 1), 0);
    QVERIFY(!result.ok());
    QVERIFY(!result.confirms);
    const QString message = QString::fromStdString(result.message());
    QVERIFY2(message.contains("file.bin") && message.contains("smaller than the patch needs"),
             qPrintable(message));
    QCOMPARE(*readFile("file.bin"), small);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
