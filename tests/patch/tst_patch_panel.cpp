/*
 * Drives a PatchPanel through short text scripts and checks its state, the outcome of each apply
 * and the bytes left in file.bin. For each row of userActions, run() turns the script into panel
 * calls on a new panel, then state() and the file are compared with the row's columns. The image
 * is filled with one repeated byte, so changedBytes() can list what was written as differences
 * from that fill. The bounds rows use no image and compare the value the panel holds with the
 * integer patchValue() derives from it.
 */
#include "patch/patch_panel.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

using namespace VornicEditor;
using VornicTest::kFill;
using VornicTest::kImageSize;
using VornicTest::readFile;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// Runs "physics; p 0; v 300; apply"-style scripts against a panel and returns the outcome
// of every apply, as "nothing", "applied", "confirm" or "failed", joined by commas.
QString run(PatchPanel& panel, const QString& script, QString& lastMessage)
{
    QStringList outcomes;
    for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
        // Exactly one space must separate a verb from its number: split(' ') keeps empty parts, so
        // "v  5" would give an empty words[1], which converts to 0.
        const QStringList words = step.trimmed().split(' ');
        const QString& verb = words[0];
        if (verb == "characters") {
            panel.showCharactersList();
        } else if (verb == "physics") {
            panel.showPhysicsList();
        } else if (verb == "c") {
            panel.selectCharactersEntry(words[1].toInt());
        } else if (verb == "p") {
            panel.selectPhysicsEntry(words[1].toInt());
        } else if (verb == "v") {
            panel.setValue(words[1].toDouble());
        } else if (verb == "apply") {
            // A copy, not a reference: a reference would follow any change apply() made.
            // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
            const PanelState before = panel.state();
            const PanelApplyResult result = panel.apply();
            // Apply never changes the panel, whatever became of the writes.
            if (!(panel.state() == before))
                return "apply changed the panel state";
            // Each apply overwrites the message, so the caller sees the last one only; a script
            // without apply leaves it as it was.
            lastMessage = QString::fromStdString(result.message);
            switch (result.outcome) {
            case ApplyOutcome::NothingToApply:
                outcomes << "nothing";
                break;
            case ApplyOutcome::Applied:
                outcomes << "applied";
                break;
            case ApplyOutcome::AppliedAndConfirmed:
                outcomes << "confirm";
                break;
            case ApplyOutcome::Failed:
                outcomes << "failed";
                break;
            }
        } else {
            // Returned in place of the outcomes, so that the caller's comparison fails and shows
            // the mistyped step.
            return "unknown step " + step;
        }
    }
    return outcomes.join(',');
}

// The bytes that differ from the fill, as "offset:byte" in hex, in file order.
QString changedBytes(const QByteArray& image)
{
    QStringList changes;
    for (qsizetype i = 0; i < image.size(); ++i) {
        // A write of a byte equal to the fill does not show up here, so expected lists hold only
        // bytes that differ from it.
        if (image[i] != kFill)
            changes << QStringLiteral("%1:%2")
                           .arg(i, 0, 16)
                           .arg(quint8(image[i]), 2, 16, QChar('0'))
                           .toUpper();
    }
    return changes.join(' ');
}

} // namespace

// QTest runs each private slot as a test, except those ending in _data, which supply the rows for
// the slot of the same name.
class TestPatchPanel final : public QObject
{
    Q_OBJECT

private slots:
    void startsAsTheWindowOpens();
    void userActions_data();
    void userActions();
    void valueStaysWithinBounds_data();
    void valueStaysWithinBounds();
};

// The caption already shows an address although both selections are -1, so a caption alone does
// not mean that an entry is selected.
void TestPatchPanel::startsAsTheWindowOpens()
{
    const PatchPanel panel;
    const PanelState& s = panel.state();
    QVERIFY(s.charactersVisible);
    QVERIFY(!s.physicsVisible);
    QCOMPARE(s.charactersSelected, -1);
    QCOMPARE(s.physicsSelected, -1);
    QCOMPARE(s.value, 0.0);
    QCOMPARE(s.minimum, 0);
    QCOMPARE(s.maximum, 65535);
    QCOMPARE(s.caption, std::string("Address = 0x3882b8"));
    QCOMPARE(s.picturePath, std::string());
}

void TestPatchPanel::userActions_data()
{
    QTest::addColumn<QString>("image"); // "rom", "none" (no file.bin) or "small" (1 KiB)
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("visible"); // "characters" or "physics"
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("maximum");
    // QTest checks the type of each streamed item against its column, so rows must give 0.0 here,
    // not 0.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("picture");

    const QString lives = "Address = 0x3882b8";
    const QString banana = "Address = 0xA362 , 0xA36B ";
    QTest::newRow("apply right after start writes nothing")
        << "rom"
        << "apply"
        << "nothing"
        << ""
        << "characters" << lives << 65535 << 0.0 << "";
    // 300 is 0x012C and goes out low byte first: 2C at A362 and 01 at A363, then the same pair at
    // 3FB964.
    QTest::newRow("jump height with 300 writes two bytes twice")
        << "rom"
        << "physics; p 0; v 300; apply"
        << "applied"
        << "A362:2C A363:01 3FB964:2C 3FB965:01"
        << "physics"
        << "Address = 0xA362, 0x3FB964" << 65535 << 300.0 << "";
    // Entry 1 has a maximum of 100, which cuts 200 down to 100; entry 2 raises the maximum to 255
    // but does not bring the 200 back.
    QTest::newRow("a lower maximum lowers the value, a higher one keeps it")
        << "rom"
        << "v 200; c 1; c 2"
        << ""
        << ""
        << "characters" << banana << 255 << 100.0 << "Images\\BananaBunch.gif";
    // Entry 0 leaves the maximum as it finds it: after entry 3 it is still 1, so 5 becomes 1.
    // Selected first, as in the "small" row below, it keeps the 65535 of the start.
    QTest::newRow("a maximum of 1 carries over to lives")
        << "rom"
        << "c 3; c 0; v 5; apply"
        << "applied"
        << "3882B8:01"
        << "characters" << lives << 1 << 1.0 << "Images\\UI\\Life_Baloon_Red.gif";
    // An apply may count as applied without changing a byte. The picture is still that of entry 2,
    // since entry 5 does not replace it.
    QTest::newRow("keep animals with 2 writes nothing")
        << "rom"
        << "c 2; c 5; v 2; apply"
        << "applied"
        << ""
        << "characters"
        << "Address = 0x8394, 0x3883CB\n Value of '1' equals true" << 255 << 2.0
        << "Images\\BananaBunch.gif";
    QTest::newRow("a switch keeps the other list's caption; apply looks at the shown list only")
        << "rom"
        << "c 2; physics; apply"
        << "nothing"
        << ""
        << "physics" << banana << 255 << 0.0 << "Images\\BananaBunch.gif";
    QTest::newRow("the shown list with nothing selected applies nothing")
        << "rom"
        << "physics; p 2; characters; v 9; apply"
        << "nothing"
        << ""
        << "characters"
        << "Address = 0x3FBA14" << 255 << 9.0 << "";
    // The bytes come from characters entry 2, which puts the value at A362 and the value plus one
    // at A36B, while the caption is still that of physics entry 2, the last one selected.
    QTest::newRow("each list keeps its selection across switches")
        << "rom"
        << "c 2; physics; p 2; characters; v 7; apply"
        << "applied"
        << "A362:07 A36B:08"
        << "characters"
        << "Address = 0x3FBA14" << 255 << 7.0 << "Images\\BananaBunch.gif";
    QTest::newRow("two applies of a confirming entry confirm twice")
        << "rom"
        << "physics; p 1; v 50; apply; apply"
        << "confirm,confirm"
        << "3FB924:80 3FB925:29"
        << "physics"
        << "Address = 0x3FB925, 0x3FB924" << 100 << 50.0 << "";
    // Selecting -1 drops the selection, hence "nothing", yet the caption, maximum and picture of
    // entry 1 stay.
    QTest::newRow("no selection, or one outside the list, changes nothing")
        << "rom"
        << "c 1; c -1; p 7; apply"
        << "nothing"
        << ""
        << "characters"
        << "Address = 0x3FFA70" << 100 << 0.0 << "Images\\UI\\Nibbet.gif";
    // The caption names three addresses; 3FC746 is the fourth. The expected bytes stand in offset
    // order, as changedBytes() lists them, whatever order they were written in.
    QTest::newRow("kill enemies with 1 writes four bytes, the unnamed offset first")
        << "rom"
        << "c 4; v 1; apply"
        << "applied"
        << "3686A2:EA 3FA79B:00 3FC746:82 3FD320:82"
        << "characters"
        << "Address = 0x3FD320, 0x3FA79B, 0x3686A2\n Value of '1' equals true" << 1 << 1.0 << "";
    QTest::newRow("missing file.bin fails without confirmation and keeps the panel")
        << "none"
        << "physics; p 2; v 9; apply"
        << "failed"
        << ""
        << "physics"
        << "Address = 0x3FBA14" << 255 << 9.0 << "";
    // The offset 0x3882b8 lies far beyond the 1024 bytes of this image.
    QTest::newRow("a file too small for the patch fails")
        << "small"
        << "c 0; v 3; apply"
        << "failed"
        << ""
        << "characters" << lives << 65535 << 3.0 << "Images\\UI\\Life_Baloon_Red.gif";
}

void TestPatchPanel::userActions()
{
    QFETCH(QString, image);
    QFETCH(QString, script);
    QFETCH(QString, outcomes);
    QFETCH(QString, written);
    QFETCH(QString, visible);
    QFETCH(QString, caption);
    QFETCH(int, maximum);
    QFETCH(double, value);
    QFETCH(QString, picture);
    WorkingDirectory dir;
    if (image == "rom")
        writeFile("file.bin", QByteArray(kImageSize, kFill));
    else if (image == "small")
        writeFile("file.bin", QByteArray(1024, kFill));

    PatchPanel panel;
    QString message;
    QCOMPARE(run(panel, script, message), outcomes);

    const PanelState& s = panel.state();
    // One column checks both flags, so a panel showing both lists, or neither, fails.
    QCOMPARE(s.charactersVisible, visible == "characters");
    QCOMPARE(s.physicsVisible, visible == "physics");
    QCOMPARE(QString::fromStdString(s.caption), caption);
    QCOMPARE(s.maximum, maximum);
    QCOMPARE(s.value, value);
    QCOMPARE(QString::fromStdString(s.picturePath), picture);

    const auto bytes = readFile("file.bin");
    if (image == "none") {
        QVERIFY(!bytes);
        QVERIFY2(message.contains("file.bin") && message.contains("No such file or directory"),
                 qPrintable(message));
    } else if (image == "small") {
        // A failed apply must leave the file as it was, neither partly written nor grown to reach
        // the offset.
        QCOMPARE(*bytes, QByteArray(1024, kFill));
        QVERIFY2(message.contains("smaller than the patch needs"), qPrintable(message));
    } else {
        // The size is checked on its own because changedBytes() would not notice a file cut short,
        // or one extended with fill bytes.
        QCOMPARE(bytes->size(), kImageSize);
        QCOMPARE(changedBytes(*bytes), written);
    }
}

void TestPatchPanel::valueStaysWithinBounds_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("patchValue");

    QTest::newRow("above 65535") << "v 70000" << 65535.0 << 65535;
    QTest::newRow("below 0") << "v -5" << 0.0 << 0;
    QTest::newRow("above a maximum of 100") << "c 1; v 250" << 100.0 << 100;
    // The panel keeps the fraction in its state; only patchValue() drops it, so 2.9 stays 2.9 but
    // patches as 2.
    QTest::newRow("a fraction is truncated toward zero") << "v 2.9" << 2.9 << 2;
}

// No row here may contain apply: unlike userActions, this test sets up neither a WorkingDirectory
// nor a file.bin.
void TestPatchPanel::valueStaysWithinBounds()
{
    QFETCH(QString, script);
    QFETCH(double, value);
    QFETCH(int, patchValue);
    PatchPanel panel;
    QString message;
    run(panel, script, message);
    QCOMPARE(panel.state().value, value);
    QCOMPARE(panel.patchValue(), patchValue);
}

// The panel is tested without any window, so no GUI application is needed. The moc file is
// included after the class because Q_OBJECT is used in a .cpp file here.
QTEST_GUILESS_MAIN(TestPatchPanel)
#include "tst_patch_panel.moc"
