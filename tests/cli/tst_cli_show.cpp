// `vornic-patch show`, run as a process on prepared ROMs: the text for people, and the JSON
// document for scripts, read back with Qt's own JSON parser.
#include "tests/support/bps_bytes.h"
#include "tests/support/cli_runner.h"
#include "tests/support/journal_builder.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/tool_identity.h"

#include <QCryptographicHash>
#include <QtTest>

using VornicTest::fileNotFoundText;
using VornicTest::kFill;
using VornicTest::kImageSize;
using VornicTest::patched;
using VornicTest::pathAsTheToolNamesIt;
using VornicTest::readFile;
using VornicTest::runTool;
using VornicTest::testsWindowsProgram;
using VornicTest::ToolOutcome;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// A ROM where every kind of reading turns up: a two-byte and a one-byte value, an entry on,
// one off, and two neither.
const QString kPatches = "3882B8=2C01 3FFA70=6400 A362=0500 A36B=0600 3FA2A0=A4 "
                         "3FC746=82 3FD320=82 3FA79B=00 3686A2=EA 8394=60 "
                         "3FB964=0001 3FB925=80 3FB924=29 3FBA14=C8";

// Builds the same image on each call, so a test can write one copy to disk and compare the tool's
// answers with another. Offsets that kPatches does not name keep the fill byte, which is why
// 0x3883CB reads as EE in the expected text.
QByteArray preparedRom()
{
    return patched(QByteArray(kImageSize, kFill), kPatches);
}

// The checksums as Qt and the tests' own CRC32 work them out, apart from the program's
// libraries.
QString crc32Text(const QByteArray& bytes)
{
    // Pads to eight digits before the change to upper case, so a checksum of 0x1A2B would read
    // 00001A2B. Without the zero fill, a checksum with leading zeros would not match the tool's
    // text.
    return QString("%1").arg(VornicTest::crc32(bytes), 8, 16, QChar('0')).toUpper();
}

QString md5Text(const QByteArray& bytes)
{
    // toHex() gives lower-case digits, unlike the CRC32 above, and the tool's text is expected to
    // differ in the same way.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

QString sha1Text(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

} // namespace

// The text and the JSON are checked against the same preparedRom(), so a change to kPatches has to
// be carried into the expected lines of one test and the decimal bytes of the other. The remaining
// tests cover the journal object, the choice of entries and ROMs that cannot be read in full.
class TestCliShow final : public QObject
{
    Q_OBJECT

private slots:
    void showsEveryEntryAsText();
    void jsonMatchesTheRom_data();
    void jsonMatchesTheRom();
    void jsonTellsTheJournal_data();
    void jsonTellsTheJournal();
    void namedEntriesInTheOrderGiven();
    void romThatCannotBeRead_data();
    void romThatCannotBeRead();
};

// Compares the whole output line by line, so a line added, lost or moved fails it. The two
// readings of a value come from the same bytes: 2C 01 is 44 as one byte and 0x012C, or 300, as
// two. An on/off entry is "on" or "off" when its bytes all match that side, and "neither" when
// they are mixed, as with 60 and EE where on needs 60 and 65.
void TestCliShow::showsEveryEntryAsText()
{
    WorkingDirectory dir;
    writeFile("file.bin", preparedRom());
    // Takes the write permission away, so that show has to manage with a ROM it may only read.
    QVERIFY(QFile::setPermissions("file.bin", QFile::ReadOwner | QFile::ReadGroup));

    const ToolOutcome outcome = runTool({"show"});

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QCOMPARE(outcome.err, QString());
    const QByteArray rom = preparedRom();
    // The output ends with a newline, so splitting it leaves an empty last string; the list below
    // ends with "" for that reason.
    QCOMPARE(
        outcome.out.split('\n'),
        (QStringList{"file.bin: " + QString::number(rom.size()) + " bytes",
                     "  CRC32  " + crc32Text(rom),
                     "  MD5    " + md5Text(rom),
                     "  SHA-1  " + sha1Text(rom),
                     "Lives (Start With) (characters:0)",
                     "  0x3882B8  2C 01  one byte 44, two bytes 300: Apply writes 300 as two bytes",
                     "Baddy Hit Counter (characters:1)",
                     "  0x3FFA70  64 00  one byte 100, two bytes 100: Apply writes 100 as one byte",
                     "Banana Counter (characters:2)",
                     "  0xA362  05 00  one byte 5, two bytes 5: Apply writes 5 as one byte",
                     "  0xA36B  06 00  one byte 6, two bytes 6: the value + 1",
                     "Brom Invinsibelity (characters:3): off",
                     "  0x3FA2A0  A4",
                     "Kill Enemies on Contact (characters:4): on",
                     "  0x3FC746  82",
                     "  0x3FD320  82",
                     "  0x3FA79B  00",
                     "  0x3686A2  EA",
                     "Keep Animals After completing levels. (characters:5): neither",
                     "  0x8394  60  (on: 60)",
                     "  0x3883CB  EE  (on: 65)",
                     "Brom (Jump Height) (physics:0)",
                     "  0xA362  05 00  one byte 5, two bytes 5: Apply writes 5 as one byte",
                     "  0x3FB964  00 01  one byte 0, two bytes 256: Apply writes 256 as two bytes",
                     "Brom Jump Multiple Times in mid air. (physics:1): neither",
                     "  0x3FB925  80  (on: 29)",
                     "  0x3FB924  29  (on: 80)",
                     "Animal Jump Height (physics:2)",
                     "  0x3FBA14  C8  200: Apply writes 200 as one byte",
                     ""}));
    QVERIFY(*readFile("file.bin") == preparedRom());
}

// The position counts through the whole document while the index starts again in each list: the
// six characters entries take positions 0 to 5, so physics:0 stands at 6. Offsets and bytes are
// decimal because JSON numbers are, so 0x3882B8 holding 2C 01 becomes 3703480:44,1.
void TestCliShow::jsonMatchesTheRom_data()
{
    QTest::addColumn<int>("position"); // in the document
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("state"); // empty: no "state" key
    QTest::addColumn<QString>("bytes"); // "offset:b0,b1 ..." in decimal

    QTest::newRow("Lives") << 0 << "characters" << 0 << "Lives (Start With)"
                           << ""
                           << "3703480:44,1";
    QTest::newRow("Baddy Hit Counter") << 1 << "characters" << 1 << "Baddy Hit Counter"
                                       << ""
                                       << "4192880:100,0";
    QTest::newRow("Banana Counter") << 2 << "characters" << 2 << "Banana Counter"
                                    << ""
                                    << "41826:5,0 41835:6,0";
    QTest::newRow("Brom Invinsibelity") << 3 << "characters" << 3 << "Brom Invinsibelity"
                                        << "off"
                                        << "4170400:164";
    QTest::newRow("Kill Enemies on Contact") << 4 << "characters" << 4 << "Kill Enemies on Contact"
                                             << "on"
                                             << "4179782:130 4182816:130 4171675:0 3573410:234";
    // 0x8394 holds 96, which is 0x60 and the byte for on, but 0x3883CB holds the fill, 238, where
    // on needs 0x65. One match out of two makes the state "neither".
    QTest::newRow("Keep Animals") << 5 << "characters" << 5
                                  << "Keep Animals After completing levels."
                                  << "neither"
                                  << "33684:96 3703755:238";
    QTest::newRow("Brom (Jump Height)") << 6 << "physics" << 0 << "Brom (Jump Height)"
                                        << ""
                                        << "41826:5,0 4176228:0,1";
    QTest::newRow("Brom Jump Multiple Times")
        << 7 << "physics" << 1 << "Brom Jump Multiple Times in mid air."
        << "neither"
        << "4176165:128 4176164:41";
    QTest::newRow("Animal Jump Height") << 8 << "physics" << 2 << "Animal Jump Height"
                                        << ""
                                        << "4176404:200";
}

// Runs the tool afresh for each row and checks the ROM's own object every time, then the one entry
// at the row's position.
void TestCliShow::jsonMatchesTheRom()
{
    QFETCH(int, position);
    QFETCH(QString, list);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, state);
    QFETCH(QString, bytes);
    WorkingDirectory dir;
    writeFile("rom.bin", preparedRom());

    const ToolOutcome outcome = runTool({"show", "--json", "--rom", "rom.bin"});

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(outcome.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonObject romObject = document["rom"].toObject();
    const QByteArray rom = preparedRom();
    QCOMPARE(romObject["path"].toString(), "rom.bin");
    QCOMPARE(romObject["size"].toInteger(), rom.size());
    QCOMPARE(romObject["crc32"].toString(), crc32Text(rom));
    QCOMPARE(romObject["md5"].toString(), md5Text(rom));
    QCOMPARE(romObject["sha1"].toString(), sha1Text(rom));
    const QJsonArray entries = document["entries"].toArray();
    QCOMPARE(entries.size(), 9);
    const QJsonObject entry = entries[position].toObject();
    QCOMPARE(entry["list"].toString(), list);
    // The default -1 keeps a missing key from passing as index 0, which is a valid index in both
    // lists. The offsets and bytes below are read with the same default.
    QCOMPARE(entry["index"].toInt(-1), index);
    QCOMPARE(entry["name"].toString(), name);
    // The key itself is checked because toString() gives an empty string for a missing key too: an
    // entry that takes a value must have no "state" at all, not an empty one.
    QCOMPARE(entry.contains("state"), !state.isEmpty());
    QCOMPARE(entry["state"].toString(), state);
    // Rebuilds the row's notation from the JSON: values joined by commas, offsets by spaces.
    // Banana Counter becomes "41826:5,0 41835:6,0", so a wrong order of offsets fails as surely as
    // a wrong byte.
    QStringList shown;
    for (const QJsonValue offset : entry["bytes"].toArray()) {
        QStringList values;
        for (const QJsonValue byte : offset["bytes"].toArray())
            values << QString::number(byte.toInt(-1));
        shown << QString::number(offset["offset"].toInteger(-1)) + ":" + values.join(',');
    }
    QCOMPARE(shown.join(' '), bytes);
}

// For writes, -1 is also the default used when the key is read, so these rows expect no count at
// all. A count is expected only for the interrupted change, whose journal holds two ranges. The
// state is what the document says, not the name of the setup.
void TestCliShow::jsonTellsTheJournal_data()
{
    QTest::addColumn<QString>("journal"); // "none", "interrupted", "empty" or "foreign"
    QTest::addColumn<QString>("state");   // empty: "journal" is null
    QTest::addColumn<int>("writes");      // -1: not told

    QTest::newRow("none") << "none"
                          << "" << -1;
    QTest::newRow("an interrupted change") << "interrupted"
                                           << "waiting" << 2;
    QTest::newRow("cut short before the ROM changed") << "empty"
                                                      << "torn" << -1;
    QTest::newRow("not a journal of this program") << "foreign"
                                                   << "refused" << -1;
}

// A script that reads the document learns what the next change will do first, as the notice
// on standard error tells a person; show itself changes nothing.
void TestCliShow::jsonTellsTheJournal()
{
    QFETCH(QString, journal);
    QFETCH(QString, state);
    QFETCH(int, writes);
    WorkingDirectory dir;
    const QByteArray original = preparedRom();
    // The first of two ranges landed, the second not.
    const QByteArray rom = patched(original, "100=2C01");
    // Has to come before the journal is built, since the ROM checksum put into the journal is
    // taken from file.bin as it lies on disk, half changed.
    writeFile("file.bin", rom);
    // The cast keeps a byte above 0x7F from turning negative where char is signed; the fill, 0xEE,
    // is such a byte, and the journal's ranges take unsigned ones.
    const auto before = [&](qsizetype at) { return std::uint8_t(original[at]); };
    if (journal == "interrupted")
        writeFile(
            "file.bin-journal",
            QByteArray::fromStdString(VornicTest::journalFileBytes(VornicTest::withRomChecksum(
                VornicTest::journalOf(VornicTest::identityAsTheToolSeesIt("file.bin"),
                                      {{0x100, {before(0x100), before(0x101)}, {0x2C, 0x01}},
                                       {0x200, {before(0x200)}, {0x77}}}),
                "file.bin"))));
    else if (journal == "empty")
        writeFile("file.bin-journal", QByteArray());
    else if (journal == "foreign")
        writeFile("file.bin-journal", "not a journal");
    // Kept as an optional so that the comparison at the end also covers the row without a journal:
    // absent before must be absent after.
    const std::optional<QByteArray> journalBytes = readFile("file.bin-journal");

    const ToolOutcome outcome = runTool({"show", "--json"});

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    const QJsonObject document = QJsonDocument::fromJson(outcome.out.toUtf8()).object();
    // Asked before the value is read, because a missing key and a null both come back from Qt as
    // something other than an object. A script can rely on the key being there even when nothing
    // waits.
    QVERIFY(document.contains("journal"));
    const QJsonValue found = document["journal"];
    QCOMPARE(found.isNull(), state.isEmpty());
    if (!state.isEmpty()) {
        QCOMPARE(found["state"].toString(), state);
        QCOMPARE(found["path"].toString(), pathAsTheToolNamesIt(dir.path() + "/file.bin-journal"));
        QCOMPARE(found["writes"].toInt(-1), writes);
        // The command must name the ROM with its full path, so that it works from a folder other
        // than the one show ran in.
        QCOMPARE(found["recover"].toString(),
                 "vornic-patch recover --rom " + pathAsTheToolNamesIt(dir.path() + "/file.bin"));
        const QJsonArray notices = found["notices"].toArray();
        QVERIFY(!notices.isEmpty());
        // The same words as on standard error.
        for (const QJsonValue notice : notices)
            QVERIFY2(outcome.err.contains(notice.toString()), qPrintable(outcome.err));
    }
    QVERIFY(*readFile("file.bin") == rom);
    QCOMPARE(readFile("file.bin-journal"), journalBytes);
}

void TestCliShow::namedEntriesInTheOrderGiven()
{
    WorkingDirectory dir;
    writeFile("file.bin", preparedRom());

    // The option stands between the two entries, and the entries are in the reverse of their order
    // in the lists, one by position and one by item text. The document must follow the command
    // line on both counts.
    const ToolOutcome outcome = runTool({"show", "physics:2", "--json", "Brom Invinsibelity"});

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    const QJsonArray entries = QJsonDocument::fromJson(outcome.out.toUtf8())["entries"].toArray();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0]["name"].toString(), "Animal Jump Height");
    QCOMPARE(entries[1]["name"].toString(), "Brom Invinsibelity");

    // A wrong entry name is a mistake in the command line, hence status 2, and standard output
    // stays empty so that a script does not take a partial answer for a whole one.
    const ToolOutcome unknown = runTool({"show", "physics:9"});
    QCOMPARE(unknown.status, 2);
    QVERIFY2(unknown.err.contains("Unknown entry \"physics:9\""), qPrintable(unknown.err));
    QCOMPARE(unknown.out, QString());
    // Worded as apply words it: the list's range, or the names meant.
    QVERIFY2(unknown.err.contains("the physics list has physics:0 to physics:2"),
             qPrintable(unknown.err));
    const ToolOutcome typo = runTool({"show", "Brom Invincibility"});
    QCOMPARE(typo.status, 2);
    QVERIFY2(typo.err.contains("did you mean \"Brom Invinsibelity\"?"), qPrintable(typo.err));
}

// A count of -1 means that standard output must be empty, which differs from a document with no
// entries. Messages are compared whole, so each ends with its newline.
void TestCliShow::romThatCannotBeRead_data()
{
    QTest::addColumn<QString>("setup"); // "missing", "folder" or "short"
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("shownEntries"); // how many entries the document still holds

    QTest::newRow("missing") << "missing" << QStringList{"show", "--json"}
                             << "vornic-patch: Cannot read $DIR/file.bin: " + fileNotFoundText() +
                                    ".\n"
                             << -1;
    // Windows does not open a folder as a file at all, where Linux opens it for reading.
    const QString notAFile = testsWindowsProgram() ? "Is a directory" : "It is not a regular file";
    QTest::newRow("a folder") << "folder" << QStringList{"show"}
                              << "vornic-patch: Cannot read $DIR/file.bin: " + notAFile + ".\n"
                              << -1;
    // Holds Lives and Keep Animals' first offset, not the rest.
    QTest::newRow("too short for one entry, fine for another")
        << "short" << QStringList{"show", "--json", "characters:1", "characters:0"}
        << "vornic-patch: Cannot read $DIR/file.bin: The file has 4169728 bytes, but the patch "
           "reads up to 0x3FFA71. $DIR/file.bin is smaller than the patch needs and may not be "
           "the right ROM image.\n"
        << 2;
}

void TestCliShow::romThatCannotBeRead()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, shownEntries);
    WorkingDirectory dir;
    if (setup == "folder")
        QVERIFY(QDir().mkdir("file.bin"));
    if (setup == "short")
        writeFile("file.bin", preparedRom().left(0x3FA000));

    const ToolOutcome outcome = runTool(arguments);

    // A message about the ROM names it with its folder: "$DIR" stands for the working one.
    message.replace("$DIR/", pathAsTheToolNamesIt(QDir::currentPath() + '/'));
    QCOMPARE(outcome.status, 1);
    QCOMPARE(outcome.err, message);
    if (shownEntries < 0) {
        QCOMPARE(outcome.out, QString());
        return;
    }
    // Status 1 does not mean an empty document: the entry that could not be read carries an error
    // and no bytes, and the other has its two bytes and no error.
    const QJsonArray entries = QJsonDocument::fromJson(outcome.out.toUtf8())["entries"].toArray();
    QCOMPARE(entries.size(), shownEntries);
    QVERIFY(entries[0]["error"].toString().contains("smaller than the patch needs"));
    QCOMPARE(entries[0]["bytes"].toArray().size(), 0);
    QVERIFY(!entries[1].toObject().contains("error"));
    QCOMPARE(entries[1]["bytes"].toArray().first()["bytes"].toArray().size(), 2);
}

// Makes the main() that runs the slots of TestCliShow, with a core application and no GUI.
QTEST_GUILESS_MAIN(TestCliShow)
#include "tst_cli_show.moc"
