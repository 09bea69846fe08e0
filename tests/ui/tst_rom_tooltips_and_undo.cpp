// The window's additions for seeing the ROM and taking a change back, driven as a user would:
// tooltips opened over list rows and over "Apply", and Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y typed
// into the window, with the file's bytes checked after every step.
#include "tests/support/journal_builder.h"
#include "tests/support/recording_shell.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/unprivileged.h"
#include "tests/support/window_driver.h"
#include "ui/journal_notice.h"
#include "ui/main_window.h"
#include "ui/value_box.h"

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
#include <sys/stat.h>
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

// Puts beside file.bin what a crash, another user or an older program left there: "ours" (an
// interrupted Animal Jump Height 200 → 7 whose 7 landed), "torn" (an empty file), "symbolic
// link", "changed since" (ours, but the ROM holds neither its old nor its new byte), "not a
// journal" (a file of the user's) or "earlier format".
void plantJournal(const QString& kind)
{
    if (kind == "none")
        return;
    if (kind == "ours" || kind == "landed")
        writeFile("file.bin", withByte(startRom(), 0x3FBA14, 7));
    if (kind == "changed since")
        writeFile("file.bin", withByte(startRom(), 0x3FBA14, 9));
    VornicEditor::RomFileStatus status;
    QCOMPARE(VornicEditor::systemFileIo().statusOfPath("file.bin", status), 0);
    const VornicEditor::RomIdentity rom = VornicEditor::identityOf(status);
    // The interrupted change wrote 0x3FBA14 but not yet 0x10: a change whose every byte landed
    // would be kept, not put back.
    if (kind == "ours" || kind == "changed since")
        writeFile("file.bin-journal",
                  QByteArray::fromStdString(VornicTest::journalFileBytes(VornicTest::journalOf(
                      rom, {{0x3FBA14, {200}, {7}}, {0x10, {0xEE}, {0x01}}}))));
    else if (kind == "landed")
        writeFile("file.bin-journal", QByteArray::fromStdString(VornicTest::journalFileBytes(
                                          VornicTest::journalOf(rom, {{0x3FBA14, {200}, {7}}}))));
    else if (kind == "earlier format")
        writeFile("file.bin-journal", QByteArray::fromStdString(VornicTest::earlierFormatJournal(
                                          rom, {{0x3FBA14, {200}, {}}})));
    else if (kind == "torn")
        writeFile("file.bin-journal", QByteArray());
    else if (kind == "symbolic link")
        QVERIFY(QFile::link("elsewhere", "file.bin-journal"));
    else if (kind == "not a journal")
        writeFile("file.bin-journal", "notes of mine\n");
    else
        QFAIL(qPrintable("unknown journal " + kind));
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
    void startupNoticeTellsTheWaitingJournal_data();
    void startupNoticeTellsTheWaitingJournal();
    void refusedJournalNoticeOffersTheWayOut_data();
    void refusedJournalNoticeOffersTheWayOut();
    void noticeWhileAnotherProgramChangesTheRom_data();
    void noticeWhileAnotherProgramChangesTheRom();
    void noticeOffersToPutTheOldBytesBack_data();
    void noticeOffersToPutTheOldBytesBack();
    void anotherUsersJournalInASharedFolderNamesWhoCanRemoveIt_data();
    void anotherUsersJournalInASharedFolderNamesWhoCanRemoveIt();
    void rootIsToldTheWayOutOfAnotherUsersJournalInASharedFolder();
    void unreadJournalIsToldUnread();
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
        } else if (verb == "t") { // typed, and the box not left yet
            auto* box = control<ValueBox>(*window_, "numericUpDown1");
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, words[1]);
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
    QCOMPARE(VornicEditor::systemFileIo().statusOfPath("file.bin", status), 0);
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

void TestRomTooltipsAndUndo::startupNoticeTellsTheWaitingJournal_data()
{
    QTest::addColumn<QString>("journal");   // as plantJournal() makes it
    QTest::addColumn<QString>("box");       // the notice's object name, empty: none
    QTest::addColumn<QStringList>("parts"); // what it must tell

    const QString refused = "Every change to file.bin is refused while file.bin-journal stays "
                            "beside it.";
    const QString discard = "Once file.bin is known to be right as it is, vornic-patch recover "
                            "--discard deletes file.bin-journal.";
    QTest::newRow("none") << "none"
                          << "" << QStringList{};
    QTest::newRow("ours, to put back")
        << "ours"
        << "noticeMessage"
        << QStringList{"An earlier change to file.bin was interrupted and did not land",
                       "file.bin-journal, beside it, holds the old bytes of its 2 writes:",
                       "    0x3FBA14  old C8  new 07",
                       "Put them back now, as vornic-patch recover does, or leave "
                       "file.bin-journal for the next Apply"};
    QTest::newRow("ours, landed whole")
        << "landed"
        << "noticeMessage"
        << QStringList{"was interrupted after all its bytes were written",
                       "the next Apply keeps it and deletes file.bin-journal"};
    QTest::newRow("torn") << "torn"
                          << "noticeMessage"
                          << QStringList{"did not land and there is nothing to put back",
                                         "the next Apply, which deletes it"};
    QTest::newRow("a symbolic link")
        << "symbolic link"
        << "journalRefusedMessage"
        << QStringList{refused,
                       "file.bin-journal is a symbolic link, which a journal of this program "
                       "never is.",
                       "It is yours.", "move file.bin-journal out of the way or delete it"};
    QTest::newRow("ours, but the ROM changed since")
        << "changed since"
        << "journalRefusedMessage"
        << QStringList{refused, "but file.bin changed after it", discard};
    QTest::newRow("a file of the user's that is no journal")
        << "not a journal"
        << "journalRefusedMessage"
        << QStringList{refused, "file.bin-journal is no journal of this program.", discard};
    QTest::newRow("the earlier format")
        << "earlier format"
        << "journalRefusedMessage"
        << QStringList{refused, "an earlier version of this program",
                       "vornic-patch recover puts its old bytes back; vornic-patch recover "
                       "--discard deletes it instead."};
}

// The notice as the editor starts: what waits, what it means, and what the user can do; a
// journal that stops every change is told so, never in a dry run's words.
void TestRomTooltipsAndUndo::startupNoticeTellsTheWaitingJournal()
{
    QFETCH(QString, journal);
    QFETCH(QString, box);
    QFETCH(QStringList, parts);
    plantJournal(journal);
    const QByteArray rom = *readFile("file.bin");

    noticeWaitingJournal(window_.get(), "file.bin");
    const QList<QMessageBox*> boxes = window_->findChildren<QMessageBox*>();
    if (box.isEmpty()) {
        QVERIFY(boxes.isEmpty());
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->objectName(), box);
    const QString text = boxes.first()->text();
    for (const QString& part : parts)
        QVERIFY2(text.contains(part), qPrintable(part + "\nnot in\n" + text));
    QVERIFY2(!text.contains("would be refused"), qPrintable(text));
    // Telling changes nothing.
    QCOMPARE(*readFile("file.bin"), rom);
    QVERIFY(QFileInfo("file.bin-journal").exists() || QFileInfo("file.bin-journal").isSymLink());
}

void TestRomTooltipsAndUndo::refusedJournalNoticeOffersTheWayOut_data()
{
    QTest::addColumn<QString>("journal"); // as plantJournal() makes it
    QTest::addColumn<QString>("button");  // the way out the notice offers
    QTest::addColumn<QString>("told");    // the notice after it

    const QString deleted = "file.bin-journal is deleted: nothing was put back into file.bin, "
                            "and changes to it can be made again.";
    QTest::newRow("a symbolic link") << "symbolic link"
                                     << "moveJournalAside"
                                     << "file.bin-journal was moved aside to "
                                        "file.bin-journal.aside: changes to file.bin can be "
                                        "made again.";
    QTest::newRow("a file of the user's that is no journal") << "not a journal"
                                                             << "deleteJournal" << deleted;
    QTest::newRow("ours, but the ROM changed since") << "changed since"
                                                     << "deleteJournal" << deleted;
    QTest::newRow("the earlier format") << "earlier format"
                                        << "deleteJournal" << deleted;
}

// The notice of a journal that stops every change takes the way out itself, on the user's
// click: nothing is put back into the ROM, and the next Apply goes through.
void TestRomTooltipsAndUndo::refusedJournalNoticeOffersTheWayOut()
{
    QFETCH(QString, journal);
    QFETCH(QString, button);
    QFETCH(QString, told);
    plantJournal(journal);
    if (journal == "symbolic link")
        writeFile("file.bin-journal.aside", "a file of the user's under the first name\n");
    const QByteArray rom = *readFile("file.bin");

    noticeWaitingJournal(window_.get(), "file.bin");
    auto* box = window_->findChild<QMessageBox*>("journalRefusedMessage");
    QVERIFY(box);
    QPushButton* wayOut = box->findChild<QPushButton*>(button);
    QVERIFY2(wayOut, qPrintable(box->text()));
    wayOut->click();
    QTRY_VERIFY(window_->findChild<QMessageBox*>("noticeMessage"));
    if (journal == "symbolic link")
        told.replace("file.bin-journal.aside", "file.bin-journal.aside-2");
    QVERIFY2(window_->findChild<QMessageBox*>("noticeMessage")->text().startsWith(told),
             qPrintable(window_->findChild<QMessageBox*>("noticeMessage")->text()));
    QVERIFY(!QFileInfo("file.bin-journal").exists() && !QFileInfo("file.bin-journal").isSymLink());
    if (journal == "symbolic link") {
        QVERIFY(QFileInfo("file.bin-journal.aside-2").isSymLink());
        QCOMPARE(*readFile("file.bin-journal.aside"),
                 QByteArray("a file of the user's under the first name\n"));
    }
    QCOMPARE(*readFile("file.bin"), rom);
    QCOMPARE(int(lookAtWaitingJournal("file.bin").kind), int(WaitingJournal::None));
}

void TestRomTooltipsAndUndo::noticeWhileAnotherProgramChangesTheRom_data()
{
    QTest::addColumn<QString>("journal");      // as plantJournal() makes it
    QTest::addColumn<QString>("toldOnceDone"); // a part of the notice once the lock is let go
    QTest::newRow("ours") << "ours"
                          << "was interrupted and did not land";
    QTest::newRow("landed whole") << "landed"
                                  << "was interrupted after all its bytes";
    QTest::newRow("torn") << "torn"
                          << "did not land and there is nothing to put back";
}

// A journal beside a ROM whose lock another program holds is that program's change under way:
// never told as interrupted, and looked at again on request.
void TestRomTooltipsAndUndo::noticeWhileAnotherProgramChangesTheRom()
{
    QFETCH(QString, journal);
    QFETCH(QString, toldOnceDone);
    plantJournal(journal);
    const QByteArray rom = *readFile("file.bin");
    const int other = ::open("file.bin", O_RDWR);
    QVERIFY(other >= 0);
    QVERIFY(lockAsAnotherProgram(other));

    noticeWaitingJournal(window_.get(), "file.bin");
    auto* box = window_->findChild<QMessageBox*>("noticeMessage");
    QVERIFY(box);
    QCOMPARE(box->text(), QString("Another program is changing file.bin now: file.bin-journal, "
                                  "beside it, is the journal of that change, which is still "
                                  "under way. Look again once it is done."));
    QVERIFY(!box->findChild<QPushButton*>("putBackNow"));

    ::close(other); // the other program's change is done, its journal as it left it
    box->findChild<QPushButton*>("lookAgain")->click();
    QTRY_COMPARE(window_->findChildren<QMessageBox*>().size(), 1);
    const QString text = window_->findChildren<QMessageBox*>().first()->text();
    QVERIFY2(text.contains(toldOnceDone), qPrintable(text));
    QCOMPARE(*readFile("file.bin"), rom);
}

void TestRomTooltipsAndUndo::noticeOffersToPutTheOldBytesBack_data()
{
    QTest::addColumn<QString>("choice"); // the button's object name
    QTest::addColumn<char>("byte");      // 0x3FBA14 afterwards
    QTest::addColumn<bool>("journalStays");
    QTest::addColumn<QString>("told"); // the start of the notice that follows, if any

    QTest::newRow("put back now") << "putBackNow" << char(200) << false
                                  << "The old bytes of 2 writes were put back from "
                                     "file.bin-journal: file.bin is as it was before the "
                                     "interrupted change, and file.bin-journal is deleted.";
    QTest::newRow("leave it for the next Apply") << "leaveForApply" << char(7) << true << "";
}

void TestRomTooltipsAndUndo::noticeOffersToPutTheOldBytesBack()
{
    QFETCH(QString, choice);
    QFETCH(char, byte);
    QFETCH(bool, journalStays);
    QFETCH(QString, told);
    plantJournal("ours");
    noticeWaitingJournal(window_.get(), "file.bin");
    auto* notice = window_->findChild<QMessageBox*>(QStringLiteral("noticeMessage"));
    QVERIFY(notice);
    auto* button = notice->findChild<QPushButton*>(choice);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(readFile("file.bin")->at(0x3FBA14), byte);
    QCOMPARE(QFileInfo::exists("file.bin-journal"), journalStays);
    QVERIFY(!errorMessage(*window_));
    if (told.isEmpty()) {
        QTRY_VERIFY(window_->findChildren<QMessageBox*>().isEmpty());
        return;
    }
    QTRY_VERIFY(
        window_->findChild<QMessageBox*>(QStringLiteral("noticeMessage")) &&
        window_->findChild<QMessageBox*>(QStringLiteral("noticeMessage"))->text().startsWith(told));
}

// Another user's journal in a folder where this user may not remove it: the notice names who
// can. Root may remove anything, so each row runs as the user nobody in a folder root
// prepared, beside nobody's ROM: a shared (sticky) folder of root's, with root's journal or
// with the journal of a third user, or a folder of root's that only root may change.
void TestRomTooltipsAndUndo::anotherUsersJournalInASharedFolderNamesWhoCanRemoveIt_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<uint>("journalOwner");
    // What the notice says, with FOLDER, JOURNAL and OWNER (the journal's owner's name) for
    // those.
    QTest::addColumn<QString>("told");

    QTest::newRow("root's journal in root's shared folder")
        << 01777 << 0u
        << "You cannot remove it: its folder FOLDER is shared, and only root, who owns JOURNAL "
           "and the folder, or an administrator can.";
    QTest::newRow("a third user's journal in root's shared folder")
        << 01777 << 1001u
        << "You cannot remove it: its folder FOLDER is shared, and only OWNER, who owns "
           "JOURNAL, root, who owns the folder, or an administrator can.";
    QTest::newRow("root's journal in a folder only root may change")
        << 0755 << 0u
        << "You cannot remove it: its folder FOLDER may be changed only by root (its owner) or "
           "an administrator, who can.";
}

void TestRomTooltipsAndUndo::anotherUsersJournalInASharedFolderNamesWhoCanRemoveIt()
{
    QFETCH(int, folderMode);
    QFETCH(uint, journalOwner);
    QFETCH(QString, told);
    const QByteArray shared = qgetenv("VORNIC_TEST_SHARED_FOLDER");
    if (shared.isEmpty()) {
        if (!VornicTest::runningAsRoot())
            QSKIP("needs root to give the files to two users");
        QTemporaryDir folder(QDir::tempPath() + "/vornic-shared-XXXXXX");
        QVERIFY(folder.isValid());
        const QString rom = folder.filePath("file.bin");
        writeFile(rom, startRom());
        QVERIFY(::chown(QFile::encodeName(rom).constData(), 65534, 65534) == 0);
        const QString journal = folder.filePath("file.bin-journal");
        writeFile(journal, "root's own\n");
        QVERIFY(::chown(QFile::encodeName(journal).constData(), journalOwner, journalOwner) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), mode_t(folderMode)) == 0);
        qputenv("VORNIC_TEST_SHARED_FOLDER", QFile::encodeName(folder.path()));
        qputenv("QT_QPA_PLATFORM", QGuiApplication::platformName().toLocal8Bit());
        const QString failure = VornicTest::failureAsUnprivilegedUser(
            QString("anotherUsersJournalInASharedFolderNamesWhoCanRemoveIt:") +
            QTest::currentDataTag());
        qunsetenv("VORNIC_TEST_SHARED_FOLDER");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    const QString folder = QFile::decodeName(shared);
    const std::string rom = folder.toStdString() + "/file.bin";
    const JournalNotice notice = lookAtWaitingJournal(rom);
    QCOMPARE(int(notice.kind), int(WaitingJournal::Refused));
    const QString owner = QString::fromStdString(userName(journalOwner));
    told.replace("FOLDER", folder)
        .replace("JOURNAL", QString::fromStdString(rom) + "-journal")
        .replace("OWNER", owner);
    for (const QString& part :
         {QString("belongs to another user, who is neither you nor the owner of"),
          QString("It belongs to the user " + owner + "."), told})
        QVERIFY2(notice.text.contains(part), qPrintable(part + "\nnot in\n" + notice.text));
}

// The same shared folder, the folder and the journal another user's, seen by root, who may
// remove anything: the notice names the way out, not who else could take it.
void TestRomTooltipsAndUndo::rootIsToldTheWayOutOfAnotherUsersJournalInASharedFolder()
{
    if (!VornicTest::runningAsRoot())
        QSKIP("needs root to give the files to another user");
    QTemporaryDir folder(QDir::tempPath() + "/vornic-shared-XXXXXX");
    QVERIFY(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.path());
    QVERIFY(::chmod(path.constData(), 01777) == 0);
    QVERIFY(::chown(path.constData(), 65534, 65534) == 0);
    const QString rom = folder.filePath("file.bin");
    writeFile(rom, startRom());
    writeFile(folder.filePath("file.bin-journal"), "nobody's own\n");
    QVERIFY(::chown(QFile::encodeName(folder.filePath("file.bin-journal")).constData(), 65534,
                    65534) == 0);

    const JournalNotice notice = lookAtWaitingJournal(rom.toStdString());
    QCOMPARE(int(notice.kind), int(WaitingJournal::Refused));
    QVERIFY2(notice.text.contains("move " + rom + "-journal out of the way or delete it"),
             qPrintable(notice.text));
    QVERIFY2(!notice.text.contains("You cannot remove it"), qPrintable(notice.text));
}

// A journal that cannot be read (here its open refused, as for a file of mode 0000 to anyone
// but root) stops every change until it can be: the notice says why, and the way out.
void TestRomTooltipsAndUndo::unreadJournalIsToldUnread()
{
    plantJournal("ours");
    VornicTest::FaultyFileIo io(VornicTest::FaultyFileIo::Call::OpenNoFollow, 0, EACCES, true);
    io.failOnlyOn = "file.bin-journal";

    const JournalNotice notice = lookAtWaitingJournal("file.bin", &io);
    QCOMPARE(int(notice.kind), int(WaitingJournal::Refused));
    QCOMPARE(notice.refusal, "file.bin-journal, left by an interrupted change, cannot be read "
                             "(Permission denied).");
    QCOMPARE(notice.text,
             "Every change to file.bin is refused while file.bin-journal stays beside it.\n" +
                 notice.refusal + "\nIt is yours.\n" +
                 "Once it can be read, vornic-patch recover puts its old bytes back.");
}

void TestRomTooltipsAndUndo::applyTooltipSaysWhatApplyWouldWrite_data()
{
    QTest::addColumn<QString>("script");
    // "start", "missing", "read-only", or a journal beside it as plantJournal() makes it
    QTest::addColumn<QString>("rom");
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
        << "start"
        << QStringList{"Apply would write to file.bin:", "0x3882B8: 44 → 0", "0x3882B9: 1 → 1",
                       kKeys};
    // As the user who owns it, without the right to write it: no write is promised, and the
    // reason is the one Apply then gives (ROM stands for its full path).
    QTest::newRow("read-only: Apply would be refused")
        << "c 0; v 256"
        << "read-only"
        << QStringList{"Apply would be refused, as file.bin cannot be written:",
                       "Permission denied: the file is read-only; make it writable (chmod u+w "
                       "ROM), then try again.",
                       "Once it can be written, Apply would write:",
                       "0x3882B8: 44 → 0",
                       "0x3882B9: 1 → 1",
                       kKeys};
    QTest::newRow("Animal Jump Height lowers 300 to its maximum")
        << "c 0; v 300; p 2"
        << "start" << QStringList{"Apply would write to file.bin:", "0x3FBA14: 200 → 255", kKeys};
    // Apply takes a number still being typed as the box will take it, beyond its maximum too.
    for (const char* typed : {"300", "260", "999"})
        QTest::newRow(qPrintable(QString("Animal Jump Height, %1 still being typed").arg(typed)))
            << QString("p 2; t %1").arg(typed) << "start"
            << QStringList{"Apply would write to file.bin:", "0x3FBA14: 200 → 255", kKeys};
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
    QTest::newRow("a journal waits: the bytes once it is put back")
        << "p 2"
        << "ours"
        << QStringList{"As file.bin will be once file.bin-journal, left by an interrupted "
                       "change, is put back.",
                       "Apply would write to file.bin:", "0x3FBA14: 200 → 0", kKeys};
    QTest::newRow("a journal that refuses every change")
        << "p 2"
        << "symbolic link"
        << QStringList{"Apply would be refused: every change to file.bin is refused while "
                       "file.bin-journal stays beside it.",
                       "file.bin-journal is a symbolic link, which a journal of this program "
                       "never is.",
                       kKeys};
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
    if (rom == "read-only" && VornicTest::runningAsRoot()) {
        const QString failure = VornicTest::failureAsUnprivilegedUser(
            QString("applyTooltipSaysWhatApplyWouldWrite:") + QTest::currentDataTag());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    lines.replaceInStrings("ROM", QDir::current().filePath("file.bin"));
    if (rom == "missing")
        QVERIFY(QFile::remove("file.bin"));
    if (rom == "read-only")
        QVERIFY(QFile::setPermissions("file.bin", QFile::ReadOwner));
    if (rom == "ours" || rom == "symbolic link")
        plantJournal(rom);
    const std::optional<QByteArray> bytesBefore = readFile("file.bin");
    perform(script);
    const QString before = panelSnapshot(*window_);

    auto* apply = control<QPushButton>(*window_, "button13");
    QCOMPARE(tooltipAt(apply, apply->rect().center()).split('\n'), lines);
    QCOMPARE(panelSnapshot(*window_), before);
    QVERIFY(readFile("file.bin") == bytesBefore);
    if (rom == "read-only") {
        click(*window_, "button13");
        QMessageBox* refused = errorMessage(*window_);
        QVERIFY(refused);
        QVERIFY2(refused->text().split('\n').contains(lines[1]), qPrintable(refused->text()));
        QVERIFY(readFile("file.bin") == bytesBefore);
    }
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
