// The window reaching the user's ROM: the notice of a start that finds no ROM it can work on,
// another ROM opened from the file dialog, from that notice or from the ROMs opened last, and
// what undo and redo say they did. Driven as a user would, with the files checked after.
#include "tests/support/recording_shell.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/unprivileged.h"
#include "tests/support/window_driver.h"
#include "ui/main_window.h"
#include "ui/recent_roms.h"
#include "ui/rom_trouble.h"
#include "ui/zoom_picture.h"

#include <QtTest>

#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolTip>

using namespace VornicEditor;
using VornicTest::click;
using VornicTest::clickRow;
using VornicTest::control;
using VornicTest::kFill;
using VornicTest::kImageSize;
using VornicTest::readFile;
using VornicTest::RecordingShell;
using VornicTest::tooltipAt;
using VornicTest::typeValue;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// How long a dialog or a notice may take to come on a machine busy with other work.
constexpr int kPatience = 60000;

// Lives is a two-byte value, low byte first, from this offset. The tests below write 7 or 9 here
// and expect the byte after it to stay as it was.
constexpr int kLives = 0x3882B8;

// Resolves the name against the current directory at the time of the call, so it has to run while
// the test's working directory is in place. The file need not exist, which lets the rows for a
// missing ROM use it too.
QString fullPath(const QString& name)
{
    return QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
}

// Gives null when the window holds no notice; the tests rely on that answer as much as on the box
// itself. A notice being closed may still be found for a moment, so its going is waited for rather
// than checked once.
QMessageBox* romNotice(QWidget& window)
{
    return window.findChild<QMessageBox*>(QStringLiteral("romTroubleMessage"));
}

QString applyTooltip(QWidget& window)
{
    QWidget* apply = control(window, "button13");
    return tooltipAt(apply, apply->rect().center());
}

QString undoMessage(QWidget& window)
{
    QPushButton* apply = control<QPushButton>(window, "button13");
    return QToolTip::isVisible() && QToolTip::text().size()
               ? QToolTip::text()
               : QString("(none shown over %1)").arg(apply->objectName());
}

// Picks a file in the window's own file dialog, as a user would.
void chooseInDialog(QWidget& window, const QString& path)
{
    QFileDialog* dialog = nullptr;
    // The dialog is looked up again on each try until it exists. A failure here returns from this
    // helper but not from the test that called it, though the test is still marked as failed.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = window.findChild<QFileDialog*>("openRomDialog")), kPatience);
    QCOMPARE(dialog->nameFilters().last(), QString("All files (*)"));
    dialog->selectFile(path);
    // accept() is protected in QFileDialog but public in QDialog. The call through the base is
    // virtual, so the file dialog's own accept() still runs.
    static_cast<QDialog*>(dialog)->accept(); // as its Open button does
}

// The entries of a context menu opened on the window, then closed again.
QStringList contextMenuEntries(QWidget& window, bool byKey)
{
    QStringList entries;
    // Set before the event is sent, because the menu holds up sendEvent() below while it is open.
    // The lambda fills a local by reference, so it has to run inside the menu's own event loop,
    // before this function returns.
    QTimer::singleShot(0, &window, [&entries] {
        // With no menu open the list stays empty, and the caller's comparison shows that.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // Text and shortcut are joined by a tab, as in "Undo the last Apply\tCtrl+Z"; an
            // action without a shortcut gives its text alone.
            entries << action->text() + (action->shortcut().isEmpty()
                                             ? QString()
                                             : '\t' + action->shortcut().toString());
            // A submenu's title is already in the list at this point; its entries follow, indented
            // by two spaces. One level is read, which is as deep as the expected lists go.
            if (QMenu* sub = action->menu())
                for (QAction* inner : sub->actions())
                    entries << "  " + inner->text();
        }
        // Ends the menu's event loop, so that sendEvent() returns and the list can be handed back.
        menu->close();
    });
    if (byKey) {
        // What the desktop's platform makes of the Menu key: an event for the focused control
        // ("ASM"), which leaves it to the window.
        QWidget* focused = window.focusWidget();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, focused->rect().center(),
                                focused->mapToGlobal(focused->rect().center()));
        QApplication::sendEvent(focused, &event);
    } else {
        const QPoint background(500, 60); // above the lists, on the picture behind everything
        QContextMenuEvent event(QContextMenuEvent::Mouse, background,
                                window.mapToGlobal(background));
        QApplication::sendEvent(&window, &event);
    }
    return entries;
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around every data row, so each row
// has its own folder, shell and window. The settings folder is shared by all of them and is
// emptied by init() instead. A test prepares its files first, then calls openOn(), since the state
// of the ROM at that moment decides whether a notice comes.
class TestOpenRom final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startThatFindsNoRomSaysWhyAndOffersTheWayOn_data();
    void startThatFindsNoRomSaysWhyAndOffersTheWayOn();
    void romOpenedFromTheDialogTakesThePlaceOfTheFirst();
    void noticeOpensTheLastRom();
    void contextMenuOffersOpeningAndUndo_data();
    void contextMenuOffersOpeningAndUndo();
    void undoAndRedoSayWhatTheyDid();

private:
    void openOn(const Workspace& workspace);

    QTemporaryDir settings_;
    // Members are destroyed in reverse order: the window, then the shell it was given, then the
    // folder with the files. cleanup() keeps the same order.
    std::unique_ptr<WorkingDirectory> dir_;
    std::unique_ptr<RecordingShell> shell_;
    std::unique_ptr<MyForm> window_;
};

void TestOpenRom::initTestCase()
{
    // The ROMs remembered go to a settings file of this test's own, never the user's nor
    // that of another test running beside it.
    QVERIFY(settings_.isValid());
    // This runs before the first init(), whose clear() would otherwise empty the user's real
    // settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings_.path()));
}

void TestOpenRom::init()
{
    // Forgets the ROMs an earlier row remembered. Without this, a row with nothing remembered
    // could be offered one, and the lists of recent ROMs compared below would hold extra entries.
    QSettings(QStringLiteral("Vornic"), QStringLiteral("Vornic Editor")).clear();
    dir_ = std::make_unique<WorkingDirectory>();
    shell_ = std::make_unique<RecordingShell>();
}

// Runs after a failed test as well, so the members may be in any state a test left them in,
// including a window that was never made.
void TestOpenRom::cleanup()
{
    QApplication::closeAllWindows();
    window_.reset();
    shell_.reset();
    dir_.reset();
}

// Shows the window and waits until it is active, as the tests go on to type keys into it, then has
// it tell about its ROM. Callers look for the notice straight after this returns, without waiting.
void TestOpenRom::openOn(const Workspace& workspace)
{
    window_ = std::make_unique<MyForm>(*shell_, workspace);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    window_->tellAboutRom();
}

void TestOpenRom::startThatFindsNoRomSaysWhyAndOffersTheWayOn_data()
{
    QTest::addColumn<QString>("rom");        // "": file.bin where the editor starts
    QTest::addColumn<QString>("make");       // "file", "folder", "small", "read-only" or ""
    QTest::addColumn<QString>("remembered"); // a ROM opened last: "whole", "small" or ""
    QTest::addColumn<QString>("reason");     // "": no notice at all

    // The message names the last address written, which is one less than the size needed: a need
    // of 0x1000 bytes would read 0xFFF. The 1024 is the size the "small" rows give the file.
    const QString needed = QString::fromStdString(
        "It has 1024 bytes, but the entries write up to 0x" +
        QString::number(romSizeEntriesNeed() - 1, 16).toUpper().toStdString() +
        ": it is smaller than they need and may not be the right ROM image.");
    QTest::newRow("whole") << "game.bin"
                           << "file"
                           << ""
                           << "";
    // A ROM is remembered here as well, to show that it brings up no notice while file.bin itself
    // can be worked on.
    QTest::newRow("whole file.bin where it starts") << ""
                                                    << "file"
                                                    << "whole"
                                                    << "";
    QTest::newRow("no file.bin where it starts") << ""
                                                 << ""
                                                 << ""
                                                 << "There is no such file.";
    QTest::newRow("missing, a whole ROM remembered") << "game.bin"
                                                     << ""
                                                     << "whole"
                                                     << "There is no such file.";
    // The remembered file has 16 bytes, so the notice must come without a button to open it.
    QTest::newRow("missing, the one remembered too small") << "game.bin"
                                                           << ""
                                                           << "small"
                                                           << "There is no such file.";
    QTest::newRow("a folder") << "game.bin"
                              << "folder"
                              << "whole"
                              << "It is a folder, not a ROM image.";
    QTest::newRow("too small") << "game.bin"
                               << "small"
                               << "" << needed;
    // FULLPATH is filled in by the test, since the working directory is not known while the rows
    // are made.
    QTest::newRow("read-only") << "game.bin"
                               << "read-only"
                               << ""
                               << "It cannot be written: Permission denied: the file is "
                                  "read-only; make it writable (chmod u+w FULLPATH), then try "
                                  "again.";
}

void TestOpenRom::startThatFindsNoRomSaysWhyAndOffersTheWayOn()
{
    QFETCH(QString, rom);
    QFETCH(QString, make);
    QFETCH(QString, remembered);
    QFETCH(QString, reason);
    // Root may write a file whatever its permission bits say, so this row would find no trouble.
    // It is run again as an unprivileged user, picked out by "function:row"; an empty answer means
    // it passed there.
    if (make == "read-only" && VornicTest::runningAsRoot()) {
        // Hands on the platform plugin in use here, so that the second run shows its windows the
        // same way.
        qputenv("QT_QPA_PLATFORM", QGuiApplication::platformName().toLocal8Bit());
        const QString failure = VornicTest::failureAsUnprivilegedUser(
            QString("startThatFindsNoRomSaysWhyAndOffersTheWayOn:") + QTest::currentDataTag());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    const QString name = rom.isEmpty() ? QString("file.bin") : rom;
    if (make == "file" || make == "read-only")
        writeFile(name, QByteArray(kImageSize, kFill));
    else if (make == "small")
        writeFile(name, QByteArray(1024, kFill));
    else if (make == "folder")
        QVERIFY(QDir().mkdir(name));
    // The bytes have to be written first; after this the owner can no longer write them.
    if (make == "read-only")
        QVERIFY(QFile::setPermissions(name, QFile::ReadOwner | QFile::ReadGroup));
    const QString last = fullPath("Other ROMs/last.bin");
    if (!remembered.isEmpty()) {
        QVERIFY(QDir().mkpath("Other ROMs"));
        writeFile(last, QByteArray(remembered == "whole" ? kImageSize : 16, kFill));
        rememberRom(last);
    }

    openOn(rom.isEmpty() ? Workspace::atStart() : Workspace::forRom(rom.toStdString()));
    QMessageBox* box = romNotice(*window_);
    if (reason.isEmpty()) {
        QVERIFY(!box);
        return;
    }
    QVERIFY(box);
    reason.replace("FULLPATH", fullPath(name));
    // The newline after the reason makes the whole reason match, not just its beginning, while the
    // advice that follows it is left open.
    QVERIFY2(box->text().startsWith("The editor cannot work on " + fullPath(name) + ":\n" + reason +
                                    '\n'),
             qPrintable(box->text()));
    QVERIFY(box->findChild<QPushButton*>("openRomImage"));
    QCOMPARE(box->findChild<QPushButton*>("closeNotice")->text(), QString("Close this notice"));
    auto* openLast = box->findChild<QPushButton*>("openLastRom");
    // The last ROM is offered, by button and by path in the text, just when it is whole. With none
    // remembered or one too small, both must be absent.
    QCOMPARE(bool(openLast), remembered == "whole");
    QCOMPARE(box->text().contains(last), remembered == "whole");

    // Nothing was made or changed in the attempt.
    if (make.isEmpty())
        QVERIFY(!QFileInfo::exists(name));
    else if (make != "folder")
        QCOMPARE(readFile(name)->size(), make == "small" ? 1024 : kImageSize);
}

void TestOpenRom::romOpenedFromTheDialogTakesThePlaceOfTheFirst()
{
    QByteArray first(kImageSize, kFill);
    writeFile("first.bin", first);
    QVERIFY(QDir().mkpath("elsewhere/Images/UI"));
    // Puts a picture beside the second ROM and none beside the first, so the path checked later
    // shows which folder was used.
    QVERIFY(QFile::copy(":/MyForm/pictureBox2.Image", "elsewhere/Images/UI/Life_Baloon_Red.gif"));
    // A filling other than kFill, so that the bytes of the two files cannot be taken for each
    // other.
    const QByteArray second(kImageSize, char(0x11));
    writeFile("elsewhere/second.bin", second);
    openOn(Workspace::forRom("first.bin"));
    QVERIFY(!romNotice(*window_));

    click(*window_, "button6");
    clickRow(control<QListWidget>(*window_, "listBox2"), 2); // "Animal Jump Height"
    typeValue(*window_, "9");
    click(*window_, "button13");
    first[0x3FBA14] = 9;
    QCOMPARE(*readFile("first.bin"), first);
    // Applying Animal Jump Height opens a confirmation window, which takes the activation. Ctrl+O
    // has to reach the main window, so it is made active again.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));

    QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
    chooseInDialog(*window_, fullPath("elsewhere/second.bin"));

    // As the editor starts: nothing selected, the first caption and picture, no undo step of
    // the ROM before.
    auto* characters = control<QListWidget>(*window_, "listBox1");
    QVERIFY(characters->selectedItems().isEmpty());
    QVERIFY(characters->isVisible());
    QVERIFY(!control<QListWidget>(*window_, "listBox2")->isVisible());
    QCOMPARE(control<QLabel>(*window_, "label3")->text(), QString("Address = 0x3882b8"));
    QCOMPARE(control<ZoomPicture>(*window_, "pictureBox2")->source(),
             QString(":/MyForm/pictureBox2.Image"));
    // The first ROM has an Apply that could be undone. The key must find nothing, and first.bin
    // must keep its 9, or the history has crossed from one ROM to the other.
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undoMessage(*window_), QString("Nothing to undo"));
    QCOMPARE(*readFile("first.bin"), first);

    // Its pictures come from its own folder.
    clickRow(characters, 0); // "Lives (Start With)"
    QCOMPARE(control<ZoomPicture>(*window_, "pictureBox2")->source(),
             fullPath("elsewhere/Images/UI/Life_Baloon_Red.gif"));
    QVERIFY2(applyTooltip(*window_).startsWith("Apply would write to " +
                                               fullPath("elsewhere/second.bin") + ":\n"),
             qPrintable(applyTooltip(*window_)));
    typeValue(*window_, "7");
    click(*window_, "button13");
    // 7 fits in one byte, so one byte of Lives changes and the next keeps its 0x11.
    QByteArray expected = second;
    expected[kLives] = 7;
    QCOMPARE(*readFile("elsewhere/second.bin"), expected);
    QCOMPARE(*readFile("first.bin"), first);
    // first.bin, given at the start, is not in the list; the ROM opened from the dialog is.
    QCOMPARE(recentRoms(), QStringList{fullPath("elsewhere/second.bin")});
}

void TestOpenRom::noticeOpensTheLastRom()
{
    writeFile("last.bin", QByteArray(kImageSize, kFill));
    rememberRom(fullPath("last.bin"));
    openOn(Workspace::forRom("missing.bin"));
    QMessageBox* box = romNotice(*window_);
    QVERIFY(box);
    QPushButton* openLast = box->findChild<QPushButton*>("openLastRom");
    QVERIFY(openLast);
    QCOMPARE(openLast->text(), QString("Open last.bin"));
    openLast->click();
    QTRY_VERIFY_WITH_TIMEOUT(!romNotice(*window_), kPatience);
    // A row has to be selected, or the tooltip would say that Apply does nothing and name no file.
    clickRow(control<QListWidget>(*window_, "listBox1"), 0);
    QVERIFY2(applyTooltip(*window_).startsWith("Apply would write to " + fullPath("last.bin")),
             qPrintable(applyTooltip(*window_)));

    // "Open ROM image…" of the notice opens the dialog.
    window_ = std::make_unique<MyForm>(*shell_, Workspace::forRom("missing.bin"));
    // openOn() is not needed here: the button and the dialog are driven by direct calls, which
    // work without an active window.
    window_->show();
    window_->tellAboutRom();
    romNotice(*window_)->findChild<QPushButton*>("openRomImage")->click();
    chooseInDialog(*window_, fullPath("last.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(!romNotice(*window_), kPatience);
}

void TestOpenRom::contextMenuOffersOpeningAndUndo_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("right click") << false;
    QTest::newRow("Menu key") << true;
}

void TestOpenRom::contextMenuOffersOpeningAndUndo()
{
    QFETCH(bool, byKey);
    writeFile("file.bin", QByteArray(kImageSize, kFill));
    openOn(Workspace::atStart());
    // Nothing has been opened since the start, so there is no "Recent ROM images" entry, though
    // file.bin is already in use.
    QCOMPARE(contextMenuEntries(*window_, byKey),
             QStringList({"Open ROM image…\tCtrl+O", "Apply patch…", "Make a patch…",
                          "Undo the last Apply\tCtrl+Z", "Redo the Apply\tCtrl+Y"}));

    // Opened in this order, file.bin is the newer and must be listed first.
    writeFile("b.bin", QByteArray(kImageSize, kFill));
    window_->openRom("b.bin");
    window_->openRom("file.bin");
    QCOMPARE(
        contextMenuEntries(*window_, byKey),
        QStringList({"Open ROM image…\tCtrl+O", "Recent ROM images", "  " + fullPath("file.bin"),
                     "  " + fullPath("b.bin"), "Apply patch…", "Make a patch…",
                     "Undo the last Apply\tCtrl+Z", "Redo the Apply\tCtrl+Y"}));
}

// Each key's message, in the order a user meets them.
void TestOpenRom::undoAndRedoSayWhatTheyDid()
{
    QByteArray rom(kImageSize, kFill);
    rom.replace(kLives, 2, "\x2C\x01"); // 300
    writeFile("file.bin", rom);
    openOn(Workspace::atStart());
    // Hides the old tooltip before the key, so the text read back belongs to this key. It is read
    // at once, so the message must be up by the time keyClick() returns.
    const auto press = [this](Qt::Key key) {
        QToolTip::hideText();
        QTest::keyClick(window_.get(), key, Qt::ControlModifier);
        return undoMessage(*window_);
    };
    QCOMPARE(press(Qt::Key_Z), QString("Nothing to undo"));
    QCOMPARE(press(Qt::Key_Y), QString("Nothing to redo"));

    // Two Applies, one on each list, make two steps. Lives goes from 300 (2C 01) to 9 by writing
    // 09 over 2C alone, and Animal Jump Height from EE to 200, which is C8.
    clickRow(control<QListWidget>(*window_, "listBox1"), 0);
    typeValue(*window_, "9");
    click(*window_, "button13");
    click(*window_, "button6");
    clickRow(control<QListWidget>(*window_, "listBox2"), 2); // "Animal Jump Height"
    typeValue(*window_, "200");
    click(*window_, "button13");
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));

    // A braced list is evaluated from left to right, so the keys are pressed in the order written.
    // The third press of each key goes one past the end of the two steps.
    const QStringList said{press(Qt::Key_Z), press(Qt::Key_Z), press(Qt::Key_Z),
                           press(Qt::Key_Y), press(Qt::Key_Y), press(Qt::Key_Y)};
    // Undo takes the newest step first and redo the oldest, so the names come in opposite order.
    QCOMPARE(said, QStringList({"Took back Animal Jump Height: 0x3FBA14 back to EE",
                                "Took back Lives (Start With): 0x3882B8 back to 2C",
                                "Nothing to undo", "Put back Lives (Start With): 0x3882B8 to 09",
                                "Put back Animal Jump Height: 0x3FBA14 to C8", "Nothing to redo"}));
    // Both steps are redone by now. The 01 after Lives was never written, so the file ends with 09
    // 01 there.
    rom[kLives] = 9;
    rom[0x3FBA14] = char(0xC8);
    QCOMPARE(*readFile("file.bin"), rom);
}

// Makes the QApplication the widgets need and runs the slots. The .moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestOpenRom)
#include "tst_open_rom.moc"
