// How vornic-patch reads an entry's name: what it forgives, and what it answers a name that
// means no entry with.
#include "cli/entry_lookup.h"

#include <QtTest>

using namespace VornicEditor;
using namespace VornicEditor::Cli;

namespace
{

// The suggestions arrive as std::string and the data rows hold a QStringList, so one side has to
// be converted before QCOMPARE can take both. Comparing whole lists checks the order of the
// suggestions as well as their text.
QStringList toQt(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list << QString::fromStdString(name);
    return list;
}

} // namespace

class TestEntryLookup final : public QObject
{
    Q_OBJECT

private slots:
    void readsNamesForgivingly_data();
    void readsNamesForgivingly();
    void everyEntryKeepsItsOwnName();
};

// Feeds readsNamesForgivingly, which Qt Test pairs with this slot by the _data suffix. Renaming
// one without the other leaves the test without its rows.
void TestEntryLookup::readsNamesForgivingly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");           // the entry meant; empty: none
    QTest::addColumn<QStringList>("suggestions"); // what suggestedNames offers for none
    QTest::addColumn<QString>("message");         // part of unknownEntryText for none

    // Values must be streamed in the order of the addColumn calls. A found row leaves the last two
    // columns empty, and the test returns before it checks them.
    const auto found = [](const char* row, const char* name, const char* entry) {
        QTest::newRow(row) << name << entry << QStringList{} << QString();
    };
    // The empty second value is what marks a row as naming no entry and sends it on to the checks
    // of suggestions and message.
    const auto unknown = [](const char* row, const char* name, const QStringList& suggestions,
                            const char* message) {
        QTest::newRow(row) << name << QString() << suggestions << message;
    };
    found("exact item text", "Lives (Start With)", "characters:0");
    found("lower case", "lives (start with)", "characters:0");
    found("upper case", "BANANA COUNTER", "characters:2");
    found("spaces and a tab around", "  Animal Jump Height\t", "physics:2");
    found("final period left out", "Keep Animals After completing levels", "characters:5");
    found("the period kept", "Keep Animals After completing levels.", "characters:5");
    found("case and period at once", "brom jump multiple times in mid air", "physics:1");
    found("mistyped as the window spells it", "brom invinsibelity", "characters:3");
    found("position", "physics:1", "physics:1");
    found("position in capitals, spaces around", " Characters:4 ", "characters:4");

    unknown("a misspelling", "Brom Invincibility", {"Brom Invinsibelity"},
            "unknown entry \"Brom Invincibility\": did you mean \"Brom Invinsibelity\"?");
    unknown("the start of a name", "Lives", {"Lives (Start With)"},
            "did you mean \"Lives (Start With)\"?");
    // Three entries match equally here, so the row also fixes their order and how the sentence
    // joins them: a comma between the first two, "or" before the last.
    unknown("a word three names hold", "brom",
            {"Brom Invinsibelity", "Brom (Jump Height)", "Brom Jump Multiple Times in mid air."},
            "did you mean \"Brom Invinsibelity\", \"Brom (Jump Height)\" or \"Brom Jump "
            "Multiple Times in mid air.\"?");
    unknown("a misspelt list", "charcters:2", {"characters:2"}, "did you mean \"characters:2\"?");
    // One missing final period is forgiven, but an extra one is not. This name ends in two where
    // the entry ends in one, so the entry is suggested instead of found.
    unknown("two final periods", "Keep Animals After completing levels..",
            {"Keep Animals After completing levels."}, "did you mean");
    // Spaces around a name are dropped, as the rows above show, while a doubled space inside it
    // still makes it a different name.
    unknown("two spaces inside", "Lives  (Start With)", {"Lives (Start With)"}, "did you mean");
    unknown("nothing like a name", "xyzzy", {},
            "unknown entry \"xyzzy\": use characters:N, physics:N or an item text that list "
            "shows");
    unknown("empty", "", {}, "use characters:N, physics:N");

    // A position outside a list is answered with the list's range, not with guesses.
    unknown("past the end of characters", "characters:6", {},
            "unknown entry \"characters:6\": the characters list has characters:0 to "
            "characters:5");
    // The name is quoted as typed, in capitals, but the list is given in lower case. Physics holds
    // 0 to 2, so 3 is the first position refused.
    unknown("past the end of physics", "PHYSICS:3", {},
            "unknown entry \"PHYSICS:3\": the physics list has physics:0 to physics:2");
    unknown("negative position", "characters:-1", {},
            "the characters list has characters:0 to characters:5");
    // A list name with a colon and no number still counts as a position, so the range is given and
    // no suggestion is made.
    unknown("no position", "physics:", {}, "the physics list has physics:0 to physics:2");
}

void TestEntryLookup::readsNamesForgivingly()
{
    QFETCH(QString, name);
    QFETCH(QString, found);
    QFETCH(QStringList, suggestions);
    QFETCH(QString, message);

    const std::optional<EntryPlace> place = findEntryNamed(name.toStdString());
    if (!found.isEmpty()) {
        QVERIFY2(place, "no entry found");
        // Naming the place again turns it back into the list:index form of the rows, so an item
        // text and a position are checked in the same way.
        QCOMPARE(QString::fromStdString(entryName(place->list, place->index)), found);
        return;
    }
    QVERIFY2(!place, qPrintable(QString::fromStdString(entryName(place->list, place->index))));
    QCOMPARE(toQt(suggestedNames(name.toStdString())), suggestions);
    const QString text = QString::fromStdString(unknownEntryText(name.toStdString()));
    // A row may hold just a part of the message, so this looks for that part and prints the whole
    // text when it is absent.
    QVERIFY2(text.contains(message), qPrintable(text));
}

// Forgiving case and the final period must not let one entry's name reach another.
void TestEntryLookup::everyEntryKeepsItsOwnName()
{
    for (const PatchList list : {PatchList::Characters, PatchList::Physics}) {
        const auto entries = entriesOf(list);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The length is passed along with the data, so the conversion does not depend on a
            // terminating zero after the text.
            const QString text = QString::fromUtf8(entries[i].itemText.data(),
                                                   qsizetype(entries[i].itemText.size()));
            for (const QString& name : {text, text.toUpper(), text.toLower()}) {
                const std::optional<EntryPlace> place = findEntryNamed(name.toStdString());
                // List and index must both match. If two entries differed only in case or a final
                // period, one of them would be found under the other's name and fail here.
                QVERIFY2(place && place->list == list && place->index == int(i), qPrintable(name));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestEntryLookup)
#include "tst_cli_entry_lookup.moc"
