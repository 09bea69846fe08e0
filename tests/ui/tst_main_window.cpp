#include "rom/rom_journal.h"
#include "tests/support/journal_builder.h"
#include "tests/support/recording_shell.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/window_driver.h"
#include "ui/colour_contrast.h"
#include "ui/confirmation_window.h"
#include "ui/editor.h"
#include "ui/main_window.h"
#include "ui/value_box.h"
#include "ui/zoom_picture.h"

#include <QtTest>

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

using namespace VornicEditor;
using VornicTest::click;
using VornicTest::clickRow;
using VornicTest::control;
using VornicTest::errorMessage;
using VornicTest::kFill;
using VornicTest::kImageSize;
using VornicTest::readFile;
using VornicTest::RecordingShell;
using VornicTest::tabWalk;
using VornicTest::typeValue;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// What a user can see of the window, to tell that a click changed nothing.
QString snapshot(QWidget& window)
{
    // One line of text per visible fact, so two snapshots compare as strings and a mismatch is
    // readable. The value line reads like "value 17 of 100", a form idleControlsChangeNothing()
    // relies on when it replaces the number.
    QStringList parts;
    for (const char* name : {"listBox1", "listBox2"}) {
        auto* list = control<QListWidget>(window, name);
        parts << QString("%1 %2 %3").arg(name).arg(list->isVisible()).arg(list->currentRow());
    }
    auto* box = control<ValueBox>(window, "numericUpDown1");
    parts << QString("value %1 of %2").arg(box->value()).arg(box->maximum());
    parts << control<QLabel>(window, "label3")->text() << control<QLabel>(window, "label1")->text();
    parts << control<ZoomPicture>(window, "pictureBox2")->source();
    // Counts message boxes that are children of the window, shown or not, so a box that was opened
    // and not destroyed makes the snapshot differ.
    parts << QString::number(window.findChildren<QMessageBox*>().size());
    return parts.join('\n');
}

// Joins the rows with '|', the form the layout table uses for its expected texts, so order and
// number of rows are compared along with the wording.
QString itemsOf(QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items.join('|');
}

} // namespace

class TestMainWindow final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void controlsStandAsLaidOut_data();
    void controlsStandAsLaidOut();
    void windowAndStartState();
    void bothWindowsShowTheEditorsIcon();
    void selectionEffectsThroughClicks();
    void missingPictureShowsErrorImage();
    void applyWritesTypedValues_data();
    void applyWritesTypedValues();
    void failedApplyShowsErrorAndNoConfirmation();
    void interruptedChangeIsPutBackAndToldAtApply();
    void valueBoxKeepsItsBounds_data();
    void valueBoxKeepsItsBounds();
    void enterClicksTheFocusedButton_data();
    void enterClicksTheFocusedButton();
    void heldEnterClicksOnce_data();
    void heldEnterClicksOnce();
    void textsReadUnderAnyPalette_data();
    void textsReadUnderAnyPalette();
    void clickBelowTheLastRowKeepsTheSelection_data();
    void clickBelowTheLastRowKeepsTheSelection();
    void resizeWhileNotMaximisedIsTakenBack();
    void documentButtonsAskTheShell();
    void missingOrRefusedDocumentsSaySo();
    void idleControlsChangeNothing();
    void closingTheWindowEndsTheLoop();
    void startNoticeComesOverTheFirstFrame();

private:
    // The order of these members matters: they are destroyed from last to first, so the window
    // goes before the shell it refers to, and the working folder goes last.
    std::unique_ptr<WorkingDirectory> dir_;
    std::unique_ptr<RecordingShell> shell_;
    std::unique_ptr<MyForm> window_;
};

void TestMainWindow::init()
{
    dir_ = std::make_unique<WorkingDirectory>();
    // Comes after the working folder is made, because the name is relative and is the one the
    // editor opens at Apply.
    writeFile("file.bin", QByteArray(kImageSize, kFill));
    shell_ = std::make_unique<RecordingShell>();
    window_ = std::make_unique<MyForm>(*shell_);
    window_->show();
    // Waits for an active window, not merely a shown one: the tests read the focus widget and send
    // keys, and focus is granted only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

// Reverse order of init(): the window holds a reference to the shell. Some tests have already
// destroyed window_ by now, and resetting an empty pointer does nothing.
void TestMainWindow::cleanup()
{
    window_.reset();
    shell_.reset();
    dir_.reset();
}

// Each row is named after the control's objectName, which the test uses to find it. Rows run from
// front to back, while tab positions run from 0 at button2 to 16 at button15.
void TestMainWindow::controlsStandAsLaidOut_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");  // a size of -1 x -1: sized to its text
    QTest::addColumn<int>("tabPosition"); // -1: not in the tab order
    QTest::addColumn<bool>("visible");

    const QString characters = "Lives (Start With)|Baddy Hit Counter|Banana Counter|"
                               "Brom Invinsibelity|Kill Enemies on Contact|"
                               "Keep Animals After completing levels.";
    const QString physics =
        "Brom (Jump Height)|Brom Jump Multiple Times in mid air.|Animal Jump Height";
    // Front to back, as stacked.
    QTest::newRow("listBox2") << "VornicEditor::ListBox" << physics << QRect(649, 201, 264, 84)
                              << -1 << false;
    // A caption's size depends on the font in use, so the table fixes just its position and the
    // test compares the size with sizeHint().
    QTest::newRow("label3") << "QLabel"
                            << "Address = 0x3882b8" << QRect(702, 336, -1, -1) << -1 << true;
    QTest::newRow("label1") << "QLabel"
                            << "Characters" << QRect(682, 66, -1, -1) << -1 << true;
    QTest::newRow("pictureBox3") << "VornicEditor::ZoomPicture"
                                 << "" << QRect(691, 108, 166, 87) << -1 << true;
    QTest::newRow("pictureBox2") << "VornicEditor::ZoomPicture"
                                 << "" << QRect(724, 387, 90, 73) << -1 << true;
    // Hidden, and placed from y = 532 down to 959, so almost all of it lies below the window's
    // height of 535.
    QTest::newRow("webBrowser1") << "QWidget"
                                 << "" << QRect(12, 532, 928, 427) << -1 << false;
    QTest::newRow("button15") << "QPushButton"
                              << "Defualt" << QRect(794, 461, 120, 40) << 16 << true;
    QTest::newRow("numericUpDown1") << "VornicEditor::ValueBox"
                                    << "0" << QRect(710, 302, 120, 22) << 15 << true;
    QTest::newRow("button14") << "QPushButton"
                              << "Object Coordenates" << QRect(355, 395, 259, 51) << 14 << true;
    QTest::newRow("button13") << "QPushButton"
                              << "Apply" << QRect(649, 461, 120, 40) << 13 << true;
    QTest::newRow("button12") << "QPushButton"
                              << "Pallets" << QRect(29, 395, 320, 51) << 12 << true;
    // Shares its place in the window with listBox2, which starts hidden; this one is therefore the
    // list with a tab position.
    QTest::newRow("listBox1") << "VornicEditor::ListBox" << characters << QRect(645, 201, 268, 84)
                              << 11 << true;
    QTest::newRow("button11") << "QPushButton"
                              << "RAM MAP" << QRect(294, 461, 320, 51) << 10 << true;
    QTest::newRow("button10") << "QPushButton"
                              << "ROM MAP" << QRect(29, 461, 259, 51) << 9 << true;
    QTest::newRow("button9") << "QPushButton"
                             << "Controls" << QRect(430, 328, 184, 51) << 8 << true;
    QTest::newRow("button8") << "QPushButton"
                             << "Text" << QRect(29, 328, 184, 51) << 7 << true;
    QTest::newRow("button7") << "QPushButton"
                             << "Sound" << QRect(430, 264, 184, 51) << 6 << true;
    QTest::newRow("button6") << "QPushButton"
                             << "Physics" << QRect(430, 189, 184, 51) << 5 << true;
    QTest::newRow("button5") << "QPushButton"
                             << "World" << QRect(228, 264, 184, 51) << 4 << true;
    QTest::newRow("button4") << "QPushButton"
                             << "Levels" << QRect(29, 264, 184, 51) << 3 << true;
    QTest::newRow("button3") << "QPushButton"
                             << "Items" << QRect(228, 189, 184, 51) << 2 << true;
    QTest::newRow("button1") << "QPushButton"
                             << "Characters" << QRect(29, 189, 193, 51) << 1 << true;
    QTest::newRow("button2") << "QPushButton"
                             << "ASM" << QRect(228, 328, 184, 51) << 0 << true;
}

void TestMainWindow::controlsStandAsLaidOut()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(int, tabPosition);
    QFETCH(bool, visible);
    // The row's name doubles as the control's name, so renaming a row makes the lookup search for
    // another control.
    const QByteArray name = QTest::currentDataTag();
    QWidget* widget = control(*window_, name.constData());

    QCOMPARE(widget->parentWidget(), window_.get());
    // Compares the exact class, namespace included. A qobject_cast would also accept a subclass,
    // such as any class derived from QWidget in the webBrowser1 row.
    QCOMPARE(QString(widget->metaObject()->className()), kind);
    QString shown;
    if (auto* button = qobject_cast<QPushButton*>(widget))
        shown = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        shown = label->text();
    else if (auto* list = qobject_cast<QListWidget*>(widget))
        shown = itemsOf(list);
    else if (auto* box = qobject_cast<QSpinBox*>(widget))
        shown = box->text();
    // Pictures and the plain widget match none of the casts above, so shown stays empty and equals
    // the empty text in their rows.
    QCOMPARE(shown, text);
    QCOMPARE(widget->pos(), geometry.topLeft());
    if (geometry.width() >= 0)
        QCOMPARE(widget->size(), geometry.size());
    else
        QCOMPARE(widget->size(), widget->sizeHint());
    QCOMPARE(widget->isVisible(), visible);
    QVERIFY(!widget->accessibleName().isEmpty());

    // The stacking: each control lies in front of every one listed after it.
    const QList<QWidget*> stacked = window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const QStringList frontToBack = {
        "listBox2", "label3",         "label1",   "pictureBox3", "pictureBox2", "webBrowser1",
        "button15", "numericUpDown1", "button14", "button13",    "button12",    "listBox1",
        "button11", "button10",       "button9",  "button8",     "button7",     "button6",
        "button5",  "button4",        "button3",  "button1",     "button2"};
    // Qt keeps child widgets in stacking order with the topmost last, so the list is walked
    // backwards to read from front to back.
    QStringList stackedNames;
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it)
        stackedNames << (*it)->objectName();
    QCOMPARE(stackedNames, frontToBack);

    // Walk the tab order from the first control, as the Tab key does.
    const QStringList walk = tabWalk(*window_, control(*window_, "button2"), 20);
    QVERIFY2(!walk.contains(QString()), qPrintable(walk.join(' ')));
    // indexOf() gives -1 for a name the walk did not meet, which is also the table's mark for a
    // control outside the tab order, so one comparison covers both cases.
    QCOMPARE(walk.indexOf(QString(name)), tabPosition);
}

void TestMainWindow::windowAndStartState()
{
    QCOMPARE(window_->objectName(), QString("MyForm"));
    QCOMPARE(window_->windowTitle(), QString("Vornic Editor"));
    QCOMPARE(window_->size(), QSize(989, 535));
    // The window manager may resize it, or it could not be maximised; see the resize tests.
    QCOMPARE(window_->minimumSize(), QSize(989, 535));
    // With a default or auto-default button, Qt may send Enter to a button other than the one the
    // user is on, so both properties must be off for all buttons.
    for (QPushButton* button : window_->findChildren<QPushButton*>()) // Enter acts on the focus
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
    QCOMPARE(window_->palette().color(QPalette::Window), QColor(0, 0, 192));

    // The start focus is what the Enter check at the end of this test acts on, and also the
    // control the tab walk starts from.
    QCOMPARE(QApplication::focusWidget(), control(*window_, "button2"));
    QCOMPARE(control<QLabel>(*window_, "label3")->text(), QString("Address = 0x3882b8"));
    QCOMPARE(control<QLabel>(*window_, "label1")->text(), QString("Characters"));
    auto* box = control<ValueBox>(*window_, "numericUpDown1");
    QCOMPARE(box->value(), 0);
    QCOMPARE(box->minimum(), 0);
    QCOMPARE(box->maximum(), 65535);
    QCOMPARE(control<QListWidget>(*window_, "listBox1")->selectedItems().size(), 0);
    QCOMPARE(control<QListWidget>(*window_, "listBox1")->selectionMode(),
             QAbstractItemView::SingleSelection);

    // Both embedded animations play from the start.
    auto* title = control<ZoomPicture>(*window_, "pictureBox3");
    auto* preview = control<ZoomPicture>(*window_, "pictureBox2");
    QCOMPARE(title->source(), QString(":/MyForm/pictureBox3.Image"));
    QCOMPARE(preview->source(), QString(":/MyForm/pictureBox2.Image"));
    QVERIFY(title->isAnimated() && preview->isAnimated());
    QVERIFY(title->isPlaying() && preview->isPlaying());
    // Zoomed: 256 x 200 into 166 x 87 keeps the aspect ratio, centred.
    QCOMPARE(title->pictureRect(), QRect(27, 0, 111, 87));

    // Enter on the focused "ASM" button does nothing.
    const QString before = snapshot(*window_);
    // Sent to whichever widget holds the focus, which was checked above to be button2, so the key
    // takes the path a user's key press would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(snapshot(*window_), before);
}

// One window is taken through several selections in a row, and each step depends on what the one
// before left: the value, the maximum, the picture and the selected row. Changing the order
// changes the expected numbers.
void TestMainWindow::selectionEffectsThroughClicks()
{
    auto* characters = control<QListWidget>(*window_, "listBox1");
    auto* label3 = control<QLabel>(*window_, "label3");
    auto* box = control<ValueBox>(*window_, "numericUpDown1");
    auto* preview = control<ZoomPicture>(*window_, "pictureBox2");
    QDir().mkpath("Images/UI");
    QVERIFY(QFile::copy(":/MyForm/pictureBox2.Image", "Images/UI/Nibbet.gif"));

    // 200 is allowed while the maximum is 65535. Selecting row 1 lowers the maximum to 100 and
    // takes the value down with it, and row 3 then brings both to 1.
    typeValue(*window_, "200");
    clickRow(characters, 1); // "Baddy Hit Counter"
    QCOMPARE(label3->text(), QString("Address = 0x3FFA70"));
    QCOMPARE(box->maximum(), 100);
    QCOMPARE(box->value(), 100);
    // The source is an absolute path with the platform's separators, so the relative name is
    // expanded through the working folder before comparing.
    QCOMPARE(preview->source(), QDir::toNativeSeparators(dir_->filePath("Images/UI/Nibbet.gif")));
    QVERIFY(preview->isAnimated());

    clickRow(characters, 3); // "Brom Invinsibelity": a two-line caption, no picture of its own
    QCOMPARE(label3->text(), QString("Address = 0x3FA2A0\n Value of '1' equals true"));
    // The caption must be resized when its text changes, or the second line would be cut off by
    // the size that fitted one line.
    QCOMPARE(label3->size(), label3->sizeHint());
    QVERIFY(label3->height() > label3->fontMetrics().height() * 2 - 2);
    QCOMPARE(box->maximum(), 1);
    QCOMPARE(box->value(), 1);
    // Still the picture from row 1: a row without a picture of its own leaves the preview alone
    // instead of clearing it.
    QCOMPARE(preview->source(), QDir::toNativeSeparators(dir_->filePath("Images/UI/Nibbet.gif")));

    // Physics: the caption follows, the maximum stays, and the heading never changes.
    click(*window_, "button6");
    QVERIFY(!characters->isVisible());
    QVERIFY(control(*window_, "listBox2")->isVisible());
    clickRow(control<QListWidget>(*window_, "listBox2"), 0);
    QCOMPARE(label3->text(), QString("Address = 0xA362, 0x3FB964"));
    // Left over from "Brom Invinsibelity": choosing a physics row changes the caption but not the
    // maximum, so the box still stops at 1.
    QCOMPARE(box->maximum(), 1);
    QCOMPARE(control<QLabel>(*window_, "label1")->text(), QString("Characters"));

    click(*window_, "button1");
    QVERIFY(characters->isVisible());
    // The first list was merely hidden, so its selection is still there when it comes back.
    QCOMPARE(characters->currentRow(), 3);
}

void TestMainWindow::missingPictureShowsErrorImage()
{
    clickRow(control<QListWidget>(*window_, "listBox1"), 2); // no Images folder at all
    auto* preview = control<ZoomPicture>(*window_, "pictureBox2");
    QCOMPARE(preview->source(), QString(":/MyForm/errorImage"));
    QCOMPARE(control<QLabel>(*window_, "label3")->text(), QString("Address = 0xA362 , 0xA36B "));
    // The maximum and the caption follow the row even though its picture could not be loaded.
    QCOMPARE(control<ValueBox>(*window_, "numericUpDown1")->maximum(), 255);

    // A file that is there but is no picture reads the same.
    QDir().mkpath("Images/UI");
    // The bytes are no image in any format, so the file is found but fails to load. The name is
    // the one row 0 looks for.
    writeFile("Images/UI/Life_Baloon_Red.gif", "not a picture");
    clickRow(control<QListWidget>(*window_, "listBox1"), 0);
    QCOMPARE(preview->source(), QString(":/MyForm/errorImage"));
    // A missing or unreadable picture is told by the error image alone; no message box interrupts
    // the user.
    QVERIFY(window_->findChildren<QMessageBox*>().isEmpty());
}

// Offsets and bytes are paired by index, one byte for each offset. Positions not listed must keep
// the fill byte, so a row also states where nothing may be written.
void TestMainWindow::applyWritesTypedValues_data()
{
    QTest::addColumn<QString>("list"); // where the row is selected, and what is shown at Apply
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("offsets");
    QTest::addColumn<QByteArray>("bytes");

    // 300 is 0x012C, stored low byte first: 0x2C at 0x3882B8, then 0x01 at 0x3882B9.
    QTest::newRow("lives 300 in two bytes")
        << "characters" << 0 << "300" << QList<int>{0x3882B8, 0x3882B9} << QByteArray("\x2C\x01");
    // The second address gets the value plus one: 255 + 1 = 256 = 0x100, of which the low byte
    // 0x00 is kept. The length 2 is given because the byte array would otherwise end at that zero.
    QTest::newRow("banana 255 then one byte of 256")
        << "characters" << 2 << "255" << QList<int>{0xA362, 0xA36B} << QByteArray("\xFF\x00", 2);
    // Selecting the row sets the maximum to 1, so the typed 7 becomes 1. The byte expected in the
    // ROM for it is 0x60, not 0x01.
    QTest::newRow("invincibility typed 7 is brought to 1")
        << "characters" << 3 << "7" << QList<int>{0x3FA2A0} << QByteArray("\x60");
    // A value that fits in one byte writes one: 0x3882B9 is not listed, so it has to keep the fill
    // byte.
    QTest::newRow("lives 1.5 is 1, not 15")
        << "characters" << 0 << "1.5" << QList<int>{0x3882B8} << QByteArray("\x01");
    // The same two bytes, 0x2C and 0x01, go to both addresses of the row.
    QTest::newRow("jump height 300")
        << "physics" << 0 << "300" << QList<int>{0xA362, 0xA363, 0x3FB964, 0x3FB965}
        << QByteArray("\x2C\x01\x2C\x01");
    // Only the shown list counts: the hidden one's selection would write and confirm.
    QTest::newRow("Characters shown with nothing selected, Animal Jump Height hidden")
        << "physics, then characters" << 2 << "9" << QList<int>{} << QByteArray();
}

void TestMainWindow::applyWritesTypedValues()
{
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QList<int>, offsets);
    QFETCH(QByteArray, bytes);

    // True for "physics, then characters" as well: the row is selected in listBox2 first, and
    // button1 then brings the other list back, leaving that selection hidden.
    const bool physics = list.startsWith("physics");
    if (physics)
        click(*window_, "button6");
    clickRow(control<QListWidget>(*window_, physics ? "listBox2" : "listBox1"), row);
    if (list.endsWith("then characters"))
        click(*window_, "button1");
    typeValue(*window_, typed);
    click(*window_, "button13");

    // Starts from an untouched image and changes the listed bytes. A row with no offsets therefore
    // demands that Apply left the file exactly as it was.
    QByteArray expected(kImageSize, kFill);
    for (qsizetype i = 0; i < offsets.size(); ++i)
        expected[offsets[i]] = bytes[i];
    QCOMPARE(*readFile("file.bin"), expected);
    QVERIFY(!errorMessage(*window_));
    // None of these rows confirms, so no MyForm1 window may exist. The last row would open one if
    // the hidden list's selection were used.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(w->objectName() != "MyForm1");
}

void TestMainWindow::failedApplyShowsErrorAndNoConfirmation()
{
    // Removed while the window is already open, so the error has to come from the attempt at Apply
    // and not from the start.
    QVERIFY(QFile::remove("file.bin"));
    click(*window_, "button6");
    clickRow(control<QListWidget>(*window_, "listBox2"), 2); // "Animal Jump Height" confirms
    const QString before = snapshot(*window_);
    click(*window_, "button13");

    QMessageBox* box = errorMessage(*window_);
    QVERIFY(box);
    QVERIFY(box->isVisible());
    // The message must name the file and give the system's own reason, so the user can tell a
    // missing file from one that cannot be written.
    QVERIFY2(box->text().contains("file.bin") && box->text().contains("No such file or directory"),
             qPrintable(box->text()));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // A failed Apply must not create the file, as opening it with a create flag would.
    QVERIFY(!QFileInfo::exists("file.bin"));
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!(w->objectName() == "MyForm1" && w->isVisible()));
    box->close();
    // Waits because the box may go away through the event loop. The snapshot below counts message
    // boxes, so one left behind would make it differ.
    QTRY_VERIFY(!errorMessage(*window_));
    QCOMPARE(snapshot(*window_), before);
}

void TestMainWindow::interruptedChangeIsPutBackAndToldAtApply()
{
    // As a crash left it: "Brom (Jump Height)" = 300 half applied, its journal beside it.
    QByteArray crashed(kImageSize, kFill);
    crashed.replace(0xA362, 2, "\x2C\x01");
    writeFile("file.bin", crashed);
    RomFileStatus status;
    QCOMPARE(systemFileIo().statusOfPath("file.bin", status), 0);
    const auto fill = static_cast<std::uint8_t>(kFill);
    writeFile("file.bin-journal",
              QByteArray::fromStdString(VornicTest::journalFileBytes(VornicTest::journalOf(
                  identityOf(status), {{0xA362, {fill, fill}, {0x2C, 0x01}},
                                       {0x3FB964, {fill, fill}, {0x2C, 0x01}}}))));

    click(*window_, "button6");
    clickRow(control<QListWidget>(*window_, "listBox2"), 2); // "Animal Jump Height" confirms
    typeValue(*window_, "200");
    click(*window_, "button13");

    QByteArray expected(kImageSize, kFill);
    expected[0x3FBA14] = char(200);
    QCOMPARE(*readFile("file.bin"), expected);
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
    auto* notice = window_->findChild<QMessageBox*>(QStringLiteral("noticeMessage"));
    QVERIFY(notice);
    QVERIFY2(notice->text().contains("was interrupted") && notice->text().contains("put back"),
             qPrintable(notice->text()));
    QCOMPARE(notice->icon(), QMessageBox::Information);
    QVERIFY(!errorMessage(*window_));
    // The change landed, so it is confirmed as every other one is.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::any_of(windows.cbegin(), windows.cend(),
                        [](QWidget* w) { return w->objectName() == "MyForm1"; }));
}

// The menu entry's icon in the frame of either window, at the sizes a frame and a task bar use.
void TestMainWindow::bothWindowsShowTheEditorsIcon()
{
    // Not shown: the icon can be read from a window that has not been opened.
    MyForm1 confirmation(*shell_);
    for (QWidget* window :
         {static_cast<QWidget*>(window_.get()), static_cast<QWidget*>(&confirmation)}) {
        const QIcon icon = window->windowIcon();
        for (const int side : {16, 32, 48, 64}) {
            const QImage shown = icon.pixmap(QSize(side, side)).toImage();
            // arg() replaces both places marked %1, so side 16 gives the folder 16x16. The check
            // below catches a size missing from the resources.
            const QImage drawn(QString(":/icons/%1x%1/apps/vornic-editor.png").arg(side));
            QVERIFY2(!drawn.isNull(), qPrintable(window->objectName()));
            QCOMPARE(shown.size(), drawn.size());
            // Premultiplied, as a pixmap holds it: a clear pixel has no colour of its own.
            QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    }
}

void TestMainWindow::valueBoxKeepsItsBounds_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("maximumRow"); // Characters row selected first, -1 for none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");

    QTest::newRow("beyond 65535") << "C" << -1 << "70000" << 65535;
    QTest::newRow("far beyond any number") << "C" << -1 << "99999999999999999999" << 65535;
    QTest::newRow("beyond a maximum of 100") << "C" << 1 << "250" << 100;
    QTest::newRow("within bounds") << "C" << 1 << "42" << 42;
    QTest::newRow("letters leave the value") << "C" << -1 << "abc" << 5;
    QTest::newRow("a minus sign is no number") << "C" << -1 << "-" << 5;
    // A fraction is cut toward zero; the digits around the point never join.
    QTest::newRow("1.5 is 1") << "C" << -1 << "1.5" << 1;
    QTest::newRow("0.9 is 0") << "C" << -1 << "0.9" << 0;
    QTest::newRow("-0.5 is 0") << "C" << -1 << "-0.5" << 0;
    QTest::newRow("250.7 beyond a maximum of 100") << "C" << 1 << "250.7" << 100;
    QTest::newRow("a lone point is no number") << "C" << -1 << "." << 5;
    // Text that turns into no number keeps the number typed up to there.
    QTest::newRow("a second point keeps 1.2") << "C" << -1 << "1.2.3" << 1;
    // Neither a comma nor a letter is refused on its own, which would join the digits.
    QTest::newRow("1,5 is 1, not 15") << "C" << -1 << "1,5" << 1;
    QTest::newRow("2,000 is 2: never grouped") << "C" << -1 << "2,000" << 2;
    // Read as a number, not kept as the digits before it: a decimal comma in any locale.
    QTest::newRow(",5 is 0") << "C" << -1 << ",5" << 0;
    QTest::newRow("250,7 beyond a maximum of 100") << "C" << 1 << "250,7" << 100;
    QTest::newRow("1e2 keeps 1, not 12") << "C" << -1 << "1e2" << 1;
    QTest::newRow("1 2 keeps 1, not 12") << "C" << -1 << "1 2" << 1;
    // Under a decimal comma, the comma and the point are both a decimal point.
    QTest::newRow("de_DE 1,5 is 1") << "de_DE" << -1 << "1,5" << 1;
    QTest::newRow("de_DE 1.5 is 1, not 15") << "de_DE" << -1 << "1.5" << 1;
    QTest::newRow("de_DE 2.000 is 2") << "de_DE" << -1 << "2.000" << 2;
    QTest::newRow("de_DE 42 within bounds") << "de_DE" << 1 << "42" << 42;
    // A locale's own decimal point too, here the Arabic one (U+066B); the box shows the value
    // in the locale's digits.
    QTest::newRow("ar_EG \u066B5 is 0") << "ar_EG" << -1 << QString("\u066B5") << 0;
    QTest::newRow("ar_EG 250\u066B7 beyond a maximum of 100")
        << "ar_EG" << 1 << QString("250\u066B7") << 100;
}

void TestMainWindow::valueBoxKeepsItsBounds()
{
    QFETCH(QString, locale);
    QFETCH(int, maximumRow);
    QFETCH(QString, typed);
    QFETCH(int, value);
    auto* box = control<ValueBox>(*window_, "numericUpDown1");
    box->setLocale(QLocale(locale));
    if (maximumRow >= 0)
        clickRow(control<QListWidget>(*window_, "listBox1"), maximumRow);
    typeValue(*window_, "5");
    QCOMPARE(box->value(), 5);

    typeValue(*window_, typed);
    QCOMPARE(box->value(), value);
    QCOMPARE(box->text(), box->locale().toString(value));

    // The arrows step by one, and stop at the bounds.
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->value(), qMin(value + 1, box->maximum()));
    typeValue(*window_, "0");
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->value(), 0);
}

void TestMainWindow::enterClicksTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect"); // what the click does; empty: nothing

    QTest::newRow("Return on Physics") << "button6" << int(Qt::Key_Return) << 0 << "physics";
    // Keypad Enter arrives with KeypadModifier set, so the button has to ignore that one while
    // still refusing Ctrl and Shift.
    QTest::newRow("keypad Enter on Physics")
        << "button6" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "physics";
    QTest::newRow("Return on Apply") << "button13" << int(Qt::Key_Return) << 0 << "written";
    QTest::newRow("Return on ROM MAP") << "button10" << int(Qt::Key_Return) << 0 << "document";
    QTest::newRow("Return on ASM") << "button2" << int(Qt::Key_Return) << 0 << "";
    // Enter with a modifier is left to shortcuts.
    QTest::newRow("Ctrl+Return on Physics")
        << "button6" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "";
    QTest::newRow("Shift+Return on Apply")
        << "button13" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "";
}

// All rows start from the same state, a selected row, a typed 7 and a document on disk, so every
// effect is possible and the test can check that none but the named one took place.
void TestMainWindow::enterClicksTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);
    // The document has to exist, because ROM MAP shows an error for a missing file and does not
    // ask the shell.
    QDir().mkpath("Images");
    writeFile("Images/Rom Map.html", "<html></html>");
    clickRow(control<QListWidget>(*window_, "listBox1"), 0); // "Lives (Start With)"
    typeValue(*window_, "7");
    const QString before = snapshot(*window_);

    QWidget* focused = control(*window_, button.toLatin1().constData());
    focused->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), focused);
    QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(control(*window_, "listBox2")->isVisible(), effect == "physics");
    // Apply with "Lives (Start With)" selected writes the typed 7 to this address, so the byte
    // tells whether Apply was clicked.
    const bool written = readFile("file.bin")->at(0x3882B8) == '\x07';
    QCOMPARE(written, effect == "written");
    QCOMPARE(shell_->documents.size(), effect == "document" ? 1 : 0);
    // The full comparison is limited to rows without an effect, since switching the list changes
    // the snapshot by itself.
    if (effect.isEmpty())
        QCOMPARE(snapshot(*window_), before);
    QCOMPARE(QApplication::focusWidget(), focused);
}

void TestMainWindow::heldEnterClicksOnce_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");

    QTest::newRow("Return held on Apply") << "button13" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter held on ROM MAP") << "button10" << int(Qt::Key_Enter);
    QTest::newRow("Return held on Physics") << "button6" << int(Qt::Key_Return);
}

void TestMainWindow::heldEnterClicksOnce()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QDir().mkpath("Images");
    writeFile("Images/Rom Map.html", "<html></html>");
    auto* focused = control<QPushButton>(*window_, button.toLatin1().constData());
    focused->setFocus(Qt::TabFocusReason);
    // Counts the button's own signal, because applying the same value twice leaves the same bytes
    // in the file and would hide a second click.
    QSignalSpy clicks(focused, &QPushButton::clicked);

    // As the keyboard repeats a key held down: one press, then presses marked as repeats.
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    // The events are made by hand to set the auto-repeat flag, which tells a held key from
    // separate presses. Four presses in all, three of them marked as repeats, must end as one
    // click.
    for (const bool repeat : {false, true, true, true}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QApplication::sendEvent(focused, &press);
    }
    // The release comes last, so the count below holds whether the button clicks on the press or
    // on the release.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(focused, &release);

    QCOMPARE(clicks.size(), 1);
    QVERIFY(shell_->documents.size() <= 1);
}

// A row names a style and the colours put over it. The light flag adds stricter checks: there the
// buttons must keep the desktop's face colour and the application's style.
void TestMainWindow::textsReadUnderAnyPalette_data()
{
    QTest::addColumn<QString>("style");
    // The desktop's colours: "" the style's own, "dark" a dark desktop scheme's, or
    // "qt6ct NAME" a colour scheme of the qt6ct configuration tool.
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("light"); // a light theme, under which nothing may change

    QTest::newRow("light desktop palette") << "Fusion"
                                           << "" << true;
    // The colours of a dark desktop scheme, with the style such desktops pair it with.
    QTest::newRow("dark desktop palette") << "Fusion"
                                          << "dark" << false;
    // Desktop styles of Linux, which Windows has none of.
#ifndef Q_OS_WIN
    QTest::newRow("Adwaita") << "Adwaita"
                             << "" << true;
    // A style that paints its faces in its own dark colours, whatever the palette.
    QTest::newRow("Adwaita-Dark") << "Adwaita-Dark"
                                  << "" << false;
#endif
    // A named scheme is read from qt6ct's installed files, so these rows fail with a hint when
    // that package is absent.
    QTest::newRow("qt6ct darker") << "Fusion"
                                  << "qt6ct darker" << false;
    QTest::newRow("qt6ct waves") << "Fusion"
                                 << "qt6ct waves" << false;
}

namespace
{

// A colour scheme as qt6ct keeps it: its active colours, one per colour role in their order.
std::optional<QPalette> qt6ctScheme(const QString& name)
{
    // QSettings reports no error here for a missing file; the list below just comes back empty,
    // and the size test turns that into nullopt.
    QSettings scheme("/usr/share/qt6ct/colors/" + name + ".conf", QSettings::IniFormat);
    const QStringList colours = scheme.value("ColorScheme/active_colors").toStringList();
    // One colour fewer than Qt has roles is accepted, in which case the last role keeps the
    // default palette's colour. Anything shorter counts as no scheme.
    if (colours.size() < QPalette::NColorRoles - 1)
        return std::nullopt;
    QPalette palette;
    // Bounded by both sizes, so a scheme with more colours than this Qt has roles does not run
    // past the last role. Setting a colour without a group applies it to active, inactive and
    // disabled alike.
    for (int role = 0; role < colours.size() && role < QPalette::NColorRoles; ++role)
        palette.setColor(QPalette::ColorRole(role), QColor(colours[role].trimmed()));
    return palette;
}

// The colour most of a button's inside is painted in: its face as the style drew it.
QColor paintedFace(QWidget* button)
{
    const QImage shot = button->grab().toImage();
    QHash<QRgb, int> counts;
    // Leaves out 6 pixels on each side, where the border, rounded corners and focus frame would
    // add colours that are not the face.
    const QRect inside = shot.rect().adjusted(6, 6, -6, -6);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[shot.pixel(x, y)];
    // Starts from a colour with a count of zero unless it was really painted, so the first colour
    // met replaces it. value() is used for the lookup because operator[] could insert into the
    // hash during the loop.
    QRgb most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(most))
            most = it.key();
    return QColor(most);
}

} // namespace

void TestMainWindow::textsReadUnderAnyPalette()
{
    QFETCH(QString, style);
    QFETCH(QString, scheme);
    QFETCH(bool, light);
    const QPalette before = QApplication::palette();
    const QString styleBefore = QApplication::style()->name();
    QVERIFY2(QStyleFactory::keys().contains(style, Qt::CaseInsensitive),
             qPrintable(style + " is not installed: `make test` installs adwaita-qt6"));
    QApplication::setStyle(style);
    QPalette desktop = QApplication::style()->standardPalette();
    if (scheme == "dark") {
        for (const auto& [role, colour] :
             std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
                 {QPalette::Window, QColor(0x22, 0x20, 0x20)},
                 {QPalette::WindowText, Qt::white},
                 {QPalette::Base, QColor(0x3d, 0x3d, 0x3d)},
                 {QPalette::Text, Qt::white},
                 {QPalette::Button, QColor(0x42, 0x42, 0x45)},
                 {QPalette::ButtonText, Qt::white},
                 {QPalette::Highlight, QColor(0x12, 0x60, 0x8a)},
                 {QPalette::HighlightedText, QColor(0xf9, 0xf9, 0xf9)}})
            desktop.setColor(role, colour);
    } else if (scheme.startsWith("qt6ct ")) {
        const std::optional<QPalette> colours = qt6ctScheme(scheme.mid(6));
        QVERIFY2(colours, qPrintable(scheme + " is not installed: `make test` installs qt6ct"));
        desktop = *colours;
    }
    QApplication::setPalette(desktop);
    const auto restore = qScopeGuard([&] {
        QApplication::setPalette(before);
        QApplication::setStyle(styleBefore);
    });
    MyForm window(*shell_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The address caption's text shows on its white: pixels of text, far from white.
    auto* caption = control<QLabel>(window, "label3");
    const QImage shot = caption->grab().toImage();
    int textPixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            textPixels += qGray(shot.pixel(x, y)) < 128;
    QVERIFY2(textPixels > 20, qPrintable(QString::number(textPixels)));
    QCOMPARE(caption->palette().color(QPalette::Window), QColor(Qt::white));

    // Each button's text reads at least as it does on a light theme's face, or well enough:
    // against its face in the palette, and against the face as the style painted it.
    const QColor lightFace(0xEF, 0xEF, 0xEF);
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        const QPalette colours = button->palette();
        const QColor text = colours.color(QPalette::ButtonText);
        const double needed = std::min(kReadableContrast, contrastRatio(text, lightFace));
        for (const QColor& face : {colours.color(QPalette::Button), paintedFace(button)})
            QVERIFY2(contrastRatio(text, face) >= needed,
                     qPrintable(QString("%1: %2 on %3 reads at %4:1")
                                    .arg(button->objectName(), text.name(), face.name())
                                    .arg(contrastRatio(text, face), 0, 'f', 2)));
        // A text that reads on the desktop's face as well as on a light one keeps that face.
        if (contrastRatio(text, desktop.color(QPalette::Button)) >= needed)
            QVERIFY2(colours.color(QPalette::Button) == desktop.color(QPalette::Button),
                     qPrintable(QString("%1: %2 reads on the desktop's %3, yet has %4")
                                    .arg(button->objectName(), text.name(),
                                         desktop.color(QPalette::Button).name(),
                                         colours.color(QPalette::Button).name())));
        // Under a light theme every colour and the style are the desktop's, as they always were.
        if (light) {
            QCOMPARE(colours.color(QPalette::Button), desktop.color(QPalette::Button));
            QCOMPARE(button->style(), QApplication::style());
        }
    }
    // The lists' and the value box's text on their own backgrounds, in the desktop's colours.
    for (const char* name : {"listBox1", "numericUpDown1"}) {
        const QPalette colours = control(window, name)->palette();
        QVERIFY2(contrastRatio(colours.color(QPalette::Text), colours.color(QPalette::Base)) >=
                     kReadableContrast,
                 name);
    }
    // The rows as painted before the list was ever clicked, the focus on "ASM": the text's
    // strongest pixel against the row's background reads as ordinary text needs.
    control(window, "button2")->setFocus();
    auto* characters = control<QListWidget>(window, "listBox1");
    const QImage rows = characters->viewport()->grab().toImage();
    const QRect firstRow = characters->visualItemRect(characters->item(0));
    const QColor rowBack = rows.pixelColor(rows.width() - 3, firstRow.center().y());
    double strongest = 1;
    for (int y = firstRow.top(); y <= firstRow.bottom(); ++y)
        for (int x = firstRow.left(); x < firstRow.left() + 100; ++x)
            strongest = std::max(strongest, contrastRatio(rows.pixelColor(x, y), rowBack));
    QVERIFY2(strongest >= kSmallTextContrast,
             qPrintable(QString("the rows read at %1:1").arg(strongest, 0, 'f', 2)));
    // A button's frame once the keyboard brought the focus there: the pixels that change read
    // against the face they frame, and, where they are the button's edge, against the window.
    auto* asm_ = control<QPushButton>(window, "button2");
    control(window, "button3")->setFocus(Qt::TabFocusReason);
    const QImage unfocused = asm_->grab().toImage();
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    asm_->setFocus(Qt::TabFocusReason);
    const QImage focused = asm_->grab().toImage();
    const QColor behind = window.palette().color(QPalette::Window);
    const QColor face = unfocused.pixelColor(focused.width() / 2, focused.height() / 2 - 14);
    int framePixels = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            const QColor pixel = focused.pixelColor(x, y);
            // The corners are rounded off into the window: their pixels are of both.
            const bool corner =
                (x < 4 || x >= focused.width() - 4) && (y < 4 || y >= focused.height() - 4);
            if (pixel == unfocused.pixelColor(x, y) || corner)
                continue;
            ++framePixels;
            const bool edge =
                x == 0 || y == 0 || x == focused.width() - 1 || y == focused.height() - 1;
            for (const QColor& against : edge ? QList{face, behind} : QList{face})
                QVERIFY2(contrastRatio(pixel, against) >= kReadableContrast,
                         qPrintable(QString("the focus frame's %1 at %2,%3 on %4 reads at %5:1")
                                        .arg(pixel.name())
                                        .arg(x)
                                        .arg(y)
                                        .arg(against.name())
                                        .arg(contrastRatio(pixel, against), 0, 'f', 2)));
        }
    QVERIFY(framePixels > 100);
    QCOMPARE(control<QPushButton>(window, "button1")->palette().color(QPalette::ButtonText),
             desktop.color(QPalette::Highlight));
    QCOMPARE(control<QPushButton>(window, "button13")->palette().color(QPalette::ButtonText),
             QColor(0, 192, 0));
}

void TestMainWindow::clickBelowTheLastRowKeepsTheSelection_data()
{
    QTest::addColumn<bool>("drag"); // press on the row, let go below the last one

    QTest::newRow("click") << false;
    QTest::newRow("drag from the row") << true;
}

void TestMainWindow::clickBelowTheLastRowKeepsTheSelection()
{
    QFETCH(bool, drag);
    click(*window_, "button6");
    auto* physics = control<QListWidget>(*window_, "listBox2");
    clickRow(physics, 2); // "Animal Jump Height"
    QCOMPARE(control<QLabel>(*window_, "label3")->text(), QString("Address = 0x3FBA14"));
    typeValue(*window_, "9");

    const QRect lastRow = physics->visualItemRect(physics->item(2));
    // bottom() is the last pixel inside the row, so 12 more lands in the empty part of the list.
    // The two checks below confirm it is inside the viewport and over no item.
    const QPoint below(lastRow.center().x(), lastRow.bottom() + 12);
    QVERIFY(physics->viewport()->rect().contains(below));
    QVERIFY(!physics->indexAt(below).isValid());
    if (drag) {
        QTest::mousePress(physics->viewport(), Qt::LeftButton, {}, lastRow.center());
        // Built by hand to carry the left button as held down, which is what makes the list treat
        // the movement as a drag.
        QMouseEvent move(QEvent::MouseMove, below, physics->viewport()->mapToGlobal(below),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(physics->viewport(), &move);
        QTest::mouseRelease(physics->viewport(), Qt::LeftButton, {}, below);
    } else {
        // Focus is moved away first, so that hasFocus() afterwards can come from the click alone
        // and not from the earlier clickRow().
        control(*window_, "button2")->setFocus();
        QTest::mouseClick(physics->viewport(), Qt::LeftButton, {}, below);
        QVERIFY(physics->hasFocus()); // the list takes the focus all the same
    }
    QCOMPARE(physics->selectedItems().size(), 1);
    QCOMPARE(physics->currentRow(), 2);

    click(*window_, "button13");
    // The 9 reaching the address of "Animal Jump Height" shows that Apply still acts on the
    // selection, beyond the list merely displaying it.
    QCOMPARE(readFile("file.bin")->at(0x3FBA14), '\x09');
    QVERIFY(!errorMessage(*window_));
}

void TestMainWindow::resizeWhileNotMaximisedIsTakenBack()
{
    // As a window manager's keyboard resize or an Alt-drag would resize it.
    window_->resize(1200, 700);
    // The new size holds at first: taking it back happens later, through the event loop, so this
    // must be read before any events are processed.
    QCOMPARE(window_->size(), QSize(1200, 700));
    QTRY_COMPARE(window_->size(), QSize(989, 535));
    // The controls kept their places throughout.
    QCOMPARE(control(*window_, "button13")->geometry(), QRect(649, 461, 120, 40));
}

void TestMainWindow::documentButtonsAskTheShell()
{
    // Both folders are needed: the ROM map is looked up under Images, the RAM map under
    // Debug/Images.
    QDir().mkpath("Images");
    QDir().mkpath("Debug/Images");
    writeFile("Images/Rom Map.html", "<html></html>");
    writeFile("Debug/Images/Ram Map.html", "<html></html>");

    // Clicked twice on purpose: the expected list holds the path two times, so a repeated request
    // must reach the shell again.
    click(*window_, "button10");
    click(*window_, "button10");
    click(*window_, "button11");

    const QString rom = QDir::toNativeSeparators(dir_->filePath("Images/Rom Map.html"));
    const QString ram = QDir::toNativeSeparators(dir_->filePath("Debug/Images/Ram Map.html"));
    QCOMPARE(shell_->documents, QStringList({rom, rom, ram}));
    QVERIFY(!errorMessage(*window_));
}

// Goes through the three ways a document can fail: the file is absent, the shell refuses at once,
// or the failure arrives after the call. Each must name the document, and closing the box has to
// leave the window as it was.
void TestMainWindow::missingOrRefusedDocumentsSaySo()
{
    QDir().mkpath("Images");
    writeFile("Images/Rom Map.html", "<html></html>");
    const QString before = snapshot(*window_);

    click(*window_, "button11"); // no Debug/Images/Ram Map.html
    QMessageBox* box = errorMessage(*window_);
    QVERIFY(box);
    const QString ram = QDir::toNativeSeparators(dir_->filePath("Debug/Images/Ram Map.html"));
    QVERIFY2(box->text().contains(ram), qPrintable(box->text()));
    // The missing file is noticed before the shell is asked, so nothing was recorded.
    QVERIFY(shell_->documents.isEmpty());
    box->close();
    QTRY_VERIFY(!errorMessage(*window_));

    const QString rom = QDir::toNativeSeparators(dir_->filePath("Images/Rom Map.html"));
    shell_->refuse = true;
    click(*window_, "button10");
    box = errorMessage(*window_);
    QVERIFY(box);
    QVERIFY2(box->text().contains(rom), qPrintable(box->text()));
    box->close();
    QTRY_VERIFY(!errorMessage(*window_));

    // The desktop's opener starts, then finds no program for HTML: the error comes then.
    shell_->refuse = false;
    click(*window_, "button10");
    // The request was accepted, so no error may show until failPending() delivers the reason.
    QVERIFY(!errorMessage(*window_));
    shell_->failPending("The desktop has no program to show it.");
    box = errorMessage(*window_);
    QVERIFY(box);
    QVERIFY2(box->text().contains(rom) && box->text().contains("no program"),
             qPrintable(box->text()));
    box->close();
    QTRY_VERIFY(!errorMessage(*window_));
    QCOMPARE(snapshot(*window_), before);

    // An answer that comes after the window closed goes nowhere.
    click(*window_, "button10");
    // The shell outlives the window here and still has the callback. Delivering the failure must
    // neither touch the destroyed window nor crash.
    window_.reset();
    shell_->failPending("The desktop has no program to show it.");
}

// Clicks controls that have no action, including the captions and pictures, and expects the same
// window, an unchanged file and no request to the shell.
void TestMainWindow::idleControlsChangeNothing()
{
    clickRow(control<QListWidget>(*window_, "listBox1"), 1);
    typeValue(*window_, "17");
    QString before = snapshot(*window_);

    for (const char* name :
         {"button3", "button4", "button5", "button7", "button2", "button8", "button9", "button12",
          "button14", "button15", "label1", "label3", "pictureBox2", "pictureBox3"})
        click(*window_, name);
    // Changing the value alone writes nothing either.
    QTest::keyClick(control(*window_, "numericUpDown1"), Qt::Key_Up);

    QCOMPARE(*readFile("file.bin"), QByteArray(kImageSize, kFill));
    // replace() edits the earlier snapshot in place: "value 17 of 100" becomes "value 18 of 100",
    // the one difference the Up key is allowed to make.
    QCOMPARE(snapshot(*window_), before.replace("value 17", "value 18"));
    QVERIFY(shell_->documents.isEmpty());
}

void TestMainWindow::closingTheWindowEndsTheLoop()
{
    window_.reset(); // runEditor makes its own
    // runEditor() does not return until its loop ends, so the closing is queued beforehand and
    // runs once that loop starts. The window is found by name because runEditor() creates it
    // itself.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "MyForm")
                w->close();
    });
    QCOMPARE(runEditor(*shell_), 0);
    // No other window may stay visible after the main one closes, as it would be left without a
    // running loop.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

namespace
{
// Notes in turn the main window's first paint and the ROM's notice showing, and closes every
// window once the notice is up.
class StartWatch final : public QObject
{
public:
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == "MyForm" &&
            !seen.contains("painted"))
            seen << "painted";
        if (event->type() == QEvent::Show && watched->objectName() == "romTroubleMessage") {
            seen << "notice";
            QTimer::singleShot(0, [] { QApplication::closeAllWindows(); });
        }
        return false;
    }
};
} // namespace

// What stands in the way of the ROM is told as the editor starts, over the window's first
// frame rather than before it.
void TestMainWindow::startNoticeComesOverTheFirstFrame()
{
    window_.reset(); // runEditor makes its own
    QVERIFY(QFile::remove("file.bin"));
    StartWatch watch;
    qApp->installEventFilter(&watch);
    const auto unwatch = qScopeGuard([&watch] { qApp->removeEventFilter(&watch); });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QApplication::closeAllWindows(); });
    guard.start(10000);

    QCOMPARE(runEditor(*shell_), 0);
    QCOMPARE(watch.seen, QStringList({"painted", "notice"}));
}

// Creates a full QApplication, which the widgets, styles and palettes used here require.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
