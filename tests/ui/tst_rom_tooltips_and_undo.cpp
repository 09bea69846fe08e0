// The window's additions for seeing the ROM and taking a change back, driven as a user would:
// tooltips opened over list rows and over "Apply", and Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y typed
// into the window, with the file's bytes checked after every step.
#include "tests/support/journal_builder.h"
#include "tests/support/recording_shell.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/window_driver.h"
#include "ui/journal_notice.h"
#include "ui/main_window.h"

#include <QtTest>

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace VornicEditor;
using VornicTest::click;
using VornicTest::clickRow;
using VornicTest::control;
using VornicTest::errorMessage;
using VornicTest::kFill;
using VornicTest::kImageSize;
using VornicTest::readFile;
using VornicTest::RecordingShell;
using VornicTest::rowTooltip;
using VornicTest::tooltipAt;
using VornicTest::typeValue;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

const QString kKeys = "Ctrl+Z undoes an Apply; Ctrl+Shift+Z or Ctrl+Y redoes it.";

// The ROM of the user who found the problem: Lives 300 and Animal Jump Height 200.
QByteArray startRom()
{
    QByteArray rom(kImageSize, kFill);
    rom.replace(0x3882B8, 2, "\x2C\x01");
    rom[0x3FBA14] = char(200);
    return rom;
}

QByteArray withByte(QByteArray rom, int offset, char byte)
{
    rom[offset] = byte;
    return rom;
}

// The lock a change of the ROM takes, on a descriptor of its own, as another program holds it.
bool lockAsAnotherProgram(int fd)
{
#ifdef F_OFD_SETLK
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
#else
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
#endif
}

// What the panel shows, to tell that undo and redo changed none of it.
QString panelSnapshot(QWidget& window)
{
    QStringList parts;
    for (const char* name : {"listBox1", "listBox2"}) {
        auto* list = control<QListWidget>(window, name);
        parts << QString("%1 %2 %3").arg(name).arg(list->isVisible()).arg(list->currentRow());
    }
    auto* box = control<ValueBox>(window, "numericUpDown1");
    parts << QString("value %1 of %2").arg(box->value()).arg(box->maximum());
    parts << control<QLabel>(window, "label3")->text();
    return parts.join('\n');
}

int confirmationWindows()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += w->objectName() == "MyForm1" && w->isVisible();
    return count;
}

} // namespace

class TestRomTooltipsAndUndo final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowTooltipsSayWhatTheRomHolds();
    void tooltipsShowTheRomAsTheWaitingJournalLeavesIt();
    void startupNoticeSaysAJournalWaits();
    void applyTooltipSaysWhatApplyWouldWrite_data();
    void applyTooltipSaysWhatApplyWouldWrite();
    void undoAndRedoThroughKeys();
    void undoAndRedoRefusedAfterAnotherWriter();
    void failedOrEmptyApplyLeavesTheStackAsItWas();
    void newApplyDropsTheStepToRedo();
    void waitCursorWhileAnotherProgramHoldsTheLock_data();
    void waitCursorWhileAnotherProgramHoldsTheLock();
    void tooltipsShowWhileTheConfirmationIsActive();

private:
    // "c 0" selects a Characters row, "p 2" a Physics row (showing that list first),
    // "characters" and "physics" press those buttons, "v 5" types a value, "apply" presses
    // Apply, "z", "Z" and "y" type Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y.
    void perform(const QString& script);
    void closeError();

    std::unique_ptr<WorkingDirectory> dir_;
    std::unique_ptr<RecordingShell> shell_;
    std::unique_ptr<MyForm> window_;
};

void TestRomTooltipsAndUndo::init()
{
    dir_ = std::make_unique<WorkingDirectory>();
    writeFile("file.bin", startRom());
    shell_ = std::make_unique<RecordingShell>();
    window_ = std::make_unique<MyForm>(*shell_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestRomTooltipsAndUndo::cleanup()
{
    QApplication::closeAllWindows();
    window_.reset();
    shell_.reset();
    dir_.reset();
}

void TestRomTooltipsAndUndo::perform(const QString& script)
{
    for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
        const QStringList words = step.trimmed().split(' ');
        const QString& verb = words[0];
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
        if (verb == "c") {
            clickRow(control<QListWidget>(*window_, "listBox1"), words[1].toInt());
        } else if (verb == "p") {
            click(*window_, "button6");
            clickRow(control<QListWidget>(*window_, "listBox2"), words[1].toInt());
        } else if (verb == "characters") {
            click(*window_, "button1");
        } else if (verb == "physics") {
            click(*window_, "button6");
        } else if (verb == "v") {
            typeValue(*window_, words[1]);
        } else if (verb == "apply") {
            click(*window_, "button13");
        } else if (verb == "z") {
            QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        } else if (verb == "Z") {
            QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (verb == "y") {
            QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
}

void TestRomTooltipsAndUndo::closeError()
{
    QMessageBox* box = errorMessage(*window_);
    QVERIFY(box);
    box->done(QMessageBox::Ok);
    QTRY_VERIFY(!errorMessage(*window_));
    // As the window manager does once the message goes.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestRomTooltipsAndUndo::rowTooltipsSayWhatTheRomHolds()
{
    auto* characters = control<QListWidget>(*window_, "listBox1");
    auto* physics = control<QListWidget>(*window_, "listBox2");

    QCOMPARE(rowTooltip(characters, 0),
             "Lives (Start With)\n"
             "0x3882B8  2C 01  one byte 44, two bytes 300: Apply writes 300 as two bytes");
    QCOMPARE(rowTooltip(characters, 3), "Brom Invinsibelity: neither\n"
                                        "0x3FA2A0  EE  (on: 60, off: A4)");

    // Read as the tooltip opens: an Apply, or another program, shows at once.
    perform("c 3; v 1; apply");
    QCOMPARE(rowTooltip(characters, 3), "Brom Invinsibelity: on\n0x3FA2A0  60");
    writeFile("file.bin", withByte(*readFile("file.bin"), 0x3FA2A0, '\xA4'));
    QCOMPARE(rowTooltip(characters, 3), "Brom Invinsibelity: off\n0x3FA2A0  A4");

    perform("physics");
    QCOMPARE(rowTooltip(physics, 2),
             "Animal Jump Height\n0x3FBA14  C8  200: Apply writes 200 as one byte");

    QVERIFY(QFile::remove("file.bin"));
    QCOMPARE(rowTooltip(physics, 0),
             "Brom (Jump Height)\nCannot read file.bin:\nNo such file or directory.");
    writeFile("file.bin", startRom().left(0x3FA000));
    QCOMPARE(rowTooltip(physics, 2),
             "Animal Jump Height\nCannot read file.bin:\nThe file has 4169728 bytes, but the "
             "patch reads up to 0x3FBA14. file.bin is smaller than the patch needs and may not "
             "be the right ROM image.");
    QVERIFY(!errorMessage(*window_));
}

void TestRomTooltipsAndUndo::tooltipsShowTheRomAsTheWaitingJournalLeavesIt()
{
    // An interrupted change wrote 0x3FA2A0 (60 over EE) but not yet 0x10; Apply puts EE back
    // first.
    writeFile("file.bin", withByte(startRom(), 0x3FA2A0, char(0x60)));
    VornicEditor::RomFileStatus status;
    QCOMPARE(VornicEditor::systemRomIo().statusOfPath("file.bin", status), 0);
    writeFile("file.bin-journal",
              QByteArray::fromStdString(VornicTest::journalFileBytes(
                  VornicTest::journalOf(VornicEditor::identityOf(status),
                                        {{0x3FA2A0, {0xEE}, {0x60}}, {0x10, {0xEE}, {0x01}}}))));
    auto* characters = control<QListWidget>(*window_, "listBox1");
    QCOMPARE(rowTooltip(characters, 3),
             "Brom Invinsibelity: neither\n0x3FA2A0  EE  (on: 60, off: A4)\n"
             "As file.bin will be once file.bin-journal, left by an interrupted change, is put "
             "back.");
    QCOMPARE(readFile("file.bin")->at(0x3FA2A0), char(0x60));
}

void TestRomTooltipsAndUndo::startupNoticeSaysAJournalWaits()
{
    noticeWaitingJournal(window_.get(), "file.bin");
    QVERIFY(!window_->findChild<QMessageBox*>(QStringLiteral("noticeMessage")));

    VornicEditor::RomFileStatus status;
    QCOMPARE(VornicEditor::systemRomIo().statusOfPath("file.bin", status), 0);
    writeFile("file.bin-journal",
              QByteArray::fromStdString(VornicTest::journalFileBytes(VornicTest::journalOf(
                  VornicEditor::identityOf(status), {{0x3FA2A0, {0xEE}, {0x60}}}))));
    noticeWaitingJournal(window_.get(), "file.bin");
    auto* notice = window_->findChild<QMessageBox*>(QStringLiteral("noticeMessage"));
    QVERIFY(notice);
    QVERIFY2(notice->text().contains("file.bin-journal is waiting") &&
                 notice->text().contains("the next change first puts back the old bytes"),
             qPrintable(notice->text()));
    // Nothing is written until an Apply.
    QVERIFY(QFileInfo::exists("file.bin-journal"));
}

void TestRomTooltipsAndUndo::applyTooltipSaysWhatApplyWouldWrite_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("rom"); // "start", "missing" or "read-only"
    QTest::addColumn<QStringList>("lines");

    const QString nothingSelected =
        "Apply would do nothing: no entry is selected in the list shown.";
    QTest::newRow("at start") << ""
                              << "start" << QStringList{nothingSelected, kKeys};
    QTest::newRow("value 0 over Animal Jump Height 200")
        << "p 2"
        << "start" << QStringList{"Apply would write to file.bin:", "0x3FBA14: 200 → 0", kKeys};
    QTest::newRow("Lives 5 writes one byte of the two")
        << "c 0; v 5"
        << "start" << QStringList{"Apply would write to file.bin:", "0x3882B8: 44 → 5", kKeys};
    QTest::newRow("Lives 256 writes two")
        << "c 0; v 256"
        << "read-only"
        << QStringList{"Apply would write to file.bin:", "0x3882B8: 44 → 0", "0x3882B9: 1 → 1",
                       kKeys};
    QTest::newRow("Animal Jump Height lowers 300 to its maximum")
        << "c 0; v 300; p 2"
        << "start" << QStringList{"Apply would write to file.bin:", "0x3FBA14: 200 → 255", kKeys};
    QTest::newRow("Kill Enemies on Contact writes nothing for 0")
        << "c 4"
        << "start"
        << QStringList{"Apply would do nothing: Kill Enemies on Contact writes nothing for the "
                       "value 0.",
                       kKeys};
    QTest::newRow("Kill Enemies on Contact on") << "c 4; v 1"
                                                << "start"
                                                << QStringList{"Apply would write to file.bin:",
                                                               "0x3FC746: 238 → 130",
                                                               "0x3FD320: 238 → 130",
                                                               "0x3FA79B: 238 → 0",
                                                               "0x3686A2: 238 → 234",
                                                               kKeys};
    QTest::newRow("the hidden list's selection does not count")
        << "c 0; physics"
        << "start" << QStringList{nothingSelected, kKeys};
    QTest::newRow("no ROM") << "c 0"
                            << "missing"
                            << QStringList{"What Apply would change cannot be shown:",
                                           "Cannot read file.bin:", "No such file or directory.",
                                           kKeys};
}

void TestRomTooltipsAndUndo::applyTooltipSaysWhatApplyWouldWrite()
{
    QFETCH(QString, script);
    QFETCH(QString, rom);
    QFETCH(QStringList, lines);
    if (rom == "missing")
        QVERIFY(QFile::remove("file.bin"));
    if (rom == "read-only")
        QVERIFY(QFile::setPermissions("file.bin", QFile::ReadOwner));
    perform(script);
    const QString before = panelSnapshot(*window_);

    auto* apply = control<QPushButton>(*window_, "button13");
    QCOMPARE(tooltipAt(apply, apply->rect().center()).split('\n'), lines);
    QCOMPARE(panelSnapshot(*window_), before);
    if (rom != "missing")
        QVERIFY(*readFile("file.bin") == startRom());
}

void TestRomTooltipsAndUndo::undoAndRedoThroughKeys()
{
    const QByteArray start = startRom();
    const QByteArray lives5 = withByte(start, 0x3882B8, 5); // one byte: 0x3882B9 keeps its 01
    const QByteArray both = withByte(lives5, 0x3FBA14, 0);

    perform("c 0; v 5; apply");
    QVERIFY(*readFile("file.bin") == lives5);
    perform("p 2; v 0; apply"); // confirms
    QVERIFY(*readFile("file.bin") == both);
    QCOMPARE(confirmationWindows(), 1);
    const QString panel = panelSnapshot(*window_);

    // Each key, then the bytes it must leave. Past either end of the history a key does nothing.
    const QList<std::pair<QString, QByteArray>> steps{{"z", lives5}, {"z", start}, {"z", start},
                                                      {"Z", lives5}, {"y", both},  {"y", both},
                                                      {"z", lives5}, {"y", both}};
    for (const auto& [key, bytes] : steps) {
        perform(key);
        QVERIFY2(*readFile("file.bin") == bytes, qPrintable("after " + key));
        QCOMPARE(panelSnapshot(*window_), panel);
        QCOMPARE(confirmationWindows(), 1);
        QVERIFY(!errorMessage(*window_));
    }
}

void TestRomTooltipsAndUndo::undoAndRedoRefusedAfterAnotherWriter()
{
    perform("p 2; v 0; apply");
    const QByteArray applied = withByte(startRom(), 0x3FBA14, 0);
    QVERIFY(*readFile("file.bin") == applied);

    // Another program changes the byte: undo would overwrite its change, so it is refused.
    const QByteArray meddled = withByte(applied, 0x3FBA14, 7);
    writeFile("file.bin", meddled);
    perform("z");
    QMessageBox* box = errorMessage(*window_);
    QVERIFY(box);
    QVERIFY2(box->text().startsWith("Cannot undo the last Apply.\nCannot write file.bin:") &&
                 box->text().contains("0x3FBA14") && box->text().contains("another program") &&
                 box->text().endsWith("Nothing was written."),
             qPrintable(box->text()));
    QVERIFY(*readFile("file.bin") == meddled);
    closeError();
    // The stack stayed where it was: with the byte back as the Apply left it, undo works,
    // and nothing is left to redo before it.
    writeFile("file.bin", applied);
    perform("y");
    QVERIFY(*readFile("file.bin") == applied);
    QVERIFY(!errorMessage(*window_));
    perform("z");
    QVERIFY(*readFile("file.bin") == startRom());

    // The same for redo, against the bytes from before the Apply.
    const QByteArray meddledAgain = withByte(startRom(), 0x3FBA14, 9);
    writeFile("file.bin", meddledAgain);
    perform("y");
    QVERIFY(errorMessage(*window_));
    QVERIFY(errorMessage(*window_)->text().startsWith("Cannot redo the Apply."));
    QVERIFY(*readFile("file.bin") == meddledAgain);
    closeError();
    writeFile("file.bin", startRom());
    perform("y");
    QVERIFY(*readFile("file.bin") == applied);
    QVERIFY(!errorMessage(*window_));
}

void TestRomTooltipsAndUndo::failedOrEmptyApplyLeavesTheStackAsItWas()
{
    perform("c 0; v 5; apply; z");
    QVERIFY(*readFile("file.bin") == startRom());

    // Too short for Animal Jump Height, long enough for Lives.
    const QByteArray shortRom = startRom().left(0x3FA000);
    writeFile("file.bin", shortRom);
    perform("p 2; apply");
    QVERIFY(errorMessage(*window_));
    closeError();
    QVERIFY(*readFile("file.bin") == shortRom);
    // Keep Animals writes nothing for 2.
    perform("characters; c 5; v 2; apply");
    QVERIFY(*readFile("file.bin") == shortRom);

    // Neither took the place of the Lives Apply that waits to be redone.
    perform("y");
    QVERIFY(!errorMessage(*window_));
    QVERIFY(*readFile("file.bin") == withByte(shortRom, 0x3882B8, 5));
    perform("z; z");
    QVERIFY(*readFile("file.bin") == shortRom);
    QVERIFY(!errorMessage(*window_));
}

void TestRomTooltipsAndUndo::newApplyDropsTheStepToRedo()
{
    const QByteArray baddy3 = withByte(startRom(), 0x3FFA70, 3); // "Baddy Hit Counter"
    perform("c 0; v 5; apply; z; c 1; v 3; apply");
    QVERIFY(*readFile("file.bin") == baddy3);

    // The Lives Apply that was taken back is gone for good: neither key brings it back.
    const QList<std::pair<QString, QByteArray>> steps{
        {"y", baddy3}, {"z", startRom()}, {"z", startRom()}, {"y", baddy3}, {"y", baddy3}};
    for (const auto& [key, bytes] : steps) {
        perform(key);
        QVERIFY2(*readFile("file.bin") == bytes, qPrintable("after " + key));
        QVERIFY(!errorMessage(*window_));
    }
}

void TestRomTooltipsAndUndo::waitCursorWhileAnotherProgramHoldsTheLock_data()
{
    QTest::addColumn<QString>("before"); // what is done before the lock is taken
    QTest::addColumn<QString>("step");   // what then waits for the lock
    QTest::addColumn<QByteArray>("after");

    const QByteArray lives5 = withByte(startRom(), 0x3882B8, 5);
    QTest::newRow("Apply") << "c 0; v 5"
                           << "apply" << lives5;
    QTest::newRow("undo") << "c 0; v 5; apply"
                          << "z" << startRom();
    QTest::newRow("redo") << "c 0; v 5; apply; z"
                          << "y" << lives5;
}

void TestRomTooltipsAndUndo::waitCursorWhileAnotherProgramHoldsTheLock()
{
    QFETCH(QString, before);
    QFETCH(QString, step);
    QFETCH(QByteArray, after);
    perform(before);

    // Another program's lock, held until it has seen the wait cursor, or for a second: the
    // change waits for it with the window's thread, so only another thread can look.
    const int fd = ::open("file.bin", O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QVERIFY(lockAsAnotherProgram(fd));
    std::atomic<bool> sawWaitCursor = false;
    std::thread otherProgram([&] {
        for (int i = 0; i < 100 && !sawWaitCursor; ++i) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            sawWaitCursor = cursor && cursor->shape() == Qt::WaitCursor;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(fd);
    });
    QVERIFY(!QGuiApplication::overrideCursor());
    perform(step);
    otherProgram.join();

    QVERIFY(sawWaitCursor);
    QVERIFY(!QGuiApplication::overrideCursor()); // and gone once the change is done
    QVERIFY(!errorMessage(*window_));
    QVERIFY(*readFile("file.bin") == after);
}

void TestRomTooltipsAndUndo::tooltipsShowWhileTheConfirmationIsActive()
{
    perform("p 2; v 7; apply"); // "Animal Jump Height" confirms
    QWidget* confirmation = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "MyForm1")
            confirmation = w;
    QVERIFY(confirmation);
    QVERIFY(QTest::qWaitForWindowActive(confirmation));
    QVERIFY(!window_->isActiveWindow());

    // The mouse comes to rest on "Apply", as the user reaches for it.
    auto* apply = control<QPushButton>(*window_, "button13");
    QToolTip::hideText();
    QTest::mouseMove(apply, apply->rect().center() - QPoint(5, 0));
    QTest::mouseMove(apply, apply->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
    QVERIFY2(QToolTip::text().startsWith("Apply would write to file.bin:\n0x3FBA14: 7 → 7"),
             qPrintable(QToolTip::text()));
    QCOMPARE(QApplication::activeWindow(), confirmation);
}

QTEST_MAIN(TestRomTooltipsAndUndo)
#include "tst_rom_tooltips_and_undo.moc"
