// Patches and ROM images dropped on the window, or chosen with "Apply patch…": each file as a
// user drops it, the notice that tells what a patch would write or why it is refused, Apply
// through the change path the command line uses, and undo and redo of the patch whole.
#include "formats/bps_encoder.h"
#include "tests/support/progress_watch.h"
#include "tests/support/recording_shell.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/window_driver.h"
#include "ui/main_window.h"

#include <QtTest>

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolTip>

using namespace VornicEditor;
using VornicTest::control;
using VornicTest::errorMessage;
using VornicTest::kFill;
using VornicTest::kImageSize;
using VornicTest::readFile;
using VornicTest::RecordingShell;
using VornicTest::tooltipAt;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// How long a dialog or a notice may take to come on a machine busy with other work.
constexpr int kPatience = 60000;

// Resolves a bare name against the current directory, so it gives the right path only while the
// test's working directory is current. The separators are the platform's own, as the texts
// compared with it show them.
QString fullPath(const QString& name)
{
    return QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
}

// An IPS patch of records (offset, bytes).
QByteArray ips(const QList<std::pair<int, QByteArray>>& records, bool cutShort = false)
{
    QByteArray patch("PATCH");
    for (const auto& [offset, bytes] : records) {
        // Offset and length go in high byte first, three bytes and two: the record {0x3000, "G"}
        // becomes 00 30 00, 00 01, then the byte itself. char() keeps just the low eight bits, so
        // an offset above 0xFFFFFF or a record longer than 0xFFFF bytes would wrap without a word.
        patch += char(offset >> 16);
        patch += char(offset >> 8);
        patch += char(offset);
        patch += char(bytes.size() >> 8);
        patch += char(bytes.size());
        patch += bytes;
    }
    // Leaves off the end mark and the last two bytes of data as well. For the one record "ABC" the
    // patch shrinks from 13 bytes to 11, so its header announces three bytes and one follows.
    if (cutShort)
        return patch.left(patch.size() - 2);
    return patch + "EOF";
}

// Encodes in this process, unlike diffedAsUps, which runs the command line tool and needs files on
// disk.
QByteArray bps(const QByteArray& source, const QByteArray& target)
{
    // The spans only look into the two byte arrays, which is enough here because source and target
    // outlive the call to encodeBps.
    const auto bytes = [](const QByteArray& image) {
        return std::span(reinterpret_cast<const std::uint8_t*>(image.constData()),
                         std::size_t(image.size()));
    };
    const std::vector<std::uint8_t> patch = encodeBps(bytes(source), bytes(target));
    return QByteArray(reinterpret_cast<const char*>(patch.data()), qsizetype(patch.size()));
}

QByteArray rom()
{
    return QByteArray(kImageSize, kFill);
}

// Takes the image by value, so the caller's copy stays as it was. The length stays the same as
// long as offset and bytes lie within the image: patched(rom(), 0x100, "ABC") changes 0x100 to
// 0x102 and nothing else.
QByteArray patched(QByteArray image, int offset, const QByteArray& bytes)
{
    image.replace(offset, bytes.size(), bytes);
    return image;
}

// vornic-patch, by the path the build gave it. A Windows build made on Linux names it by the
// build machine's path, which Wine shows on drive Z:.
QString patcherPath()
{
    QString path = QStringLiteral(VORNIC_PATCH_PATH);
#ifdef Q_OS_WIN
    // A path with a drive letter, from a build made on Windows itself, does not start with a slash
    // and is passed on as it is.
    if (path.startsWith('/'))
        return QStringLiteral("Z:") + path;
#endif
    return path;
}

// The patch from game.bin to target that `vornic-patch diff -o name` writes, name ending in .ups.
bool diffedAsUps(const QString& name, const QByteArray& target)
{
    // Needs game.bin in the current directory already, as init leaves it; target.bin stays behind
    // there beside the patch. The tool inherits that directory, so the plain names reach the same
    // files.
    writeFile("target.bin", target);
    QProcess patcher;
    patcher.start(patcherPath(), {"diff", "game.bin", "target.bin", "-o", name});
    // A tool that does not start or does not end in time counts as a failure, just as a non-zero
    // exit code does. The result goes back to the caller, whose own QVERIFY can then end the test;
    // one in here would leave just this helper.
    if (!patcher.waitForFinished(kPatience) || patcher.exitCode() != 0) {
        qWarning("%s", patcher.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Hands the window the two events of a drag directly, without the window system. sendEvent returns
// once the window has handled the event, so data can live on the stack; a posted event would
// outlive it.
void drop(QWidget& window, const QStringList& files)
{
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(500, 60);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // A window that refuses the enter event would never be sent the drop by a real drag, so the
    // drop must not be sent here either.
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &dropped);
}

// Reads whatever tooltip the application is showing, wherever it stands, and gives an empty string
// when none is visible. Call it right after the action, before the tooltip times out.
QString messageOverApply()
{
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// Each test, and each row of a data-driven one, gets its own directory, shell, ROM and window from
// init. The settings directory alone is shared by the whole run. The window holds a reference to
// the shell, so the shell is declared before it and must outlive it.
class TestWindowPatches final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void droppedFileIsCheckedAndOffered_data();
    void droppedFileIsCheckedAndOffered();
    void appliedPatchIsOneStepOfUndo();
    void longPatchShowsItsProgress();
    void patchChosenFromTheDialog();
    void patchMadeFromTheWindow_data();
    void patchMadeFromTheWindow();

private:
    QTemporaryDir settings_;
    std::unique_ptr<WorkingDirectory> dir_;
    std::unique_ptr<RecordingShell> shell_;
    std::unique_ptr<MyForm> window_;
};

void TestWindowPatches::initTestCase()
{
    // The ROMs remembered go to a settings file of this test's own, never the user's nor
    // that of another test running beside it.
    QVERIFY(settings_.isValid());
    // Set once, before the first init builds a window, so that no window is made while the
    // variable still points at the user's settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings_.path()));
}

void TestWindowPatches::init()
{
    dir_ = std::make_unique<WorkingDirectory>();
    shell_ = std::make_unique<RecordingShell>();
    // The ROM is written before the workspace is made from its name, and after dir_, which decides
    // where the plain name leads.
    writeFile("game.bin", rom());
    window_ = std::make_unique<MyForm>(*shell_, Workspace::forRom("game.bin"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

// Runs after a failed test too, when a notice or dialog may still be open; those are closed first.
// Then the objects go in the reverse of the order init made them, the window before the shell it
// refers to.
void TestWindowPatches::cleanup()
{
    QApplication::closeAllWindows();
    window_.reset();
    shell_.reset();
    dir_.reset();
}

// Qt Test calls this before init, when no working directory exists yet. The rows therefore hold
// recipes for files, not files, and ROMPATH and PATH/ stand for paths that the test fills in.
void TestWindowPatches::droppedFileIsCheckedAndOffered_data()
{
    QTest::addColumn<QStringList>("files");     // name=what, made in the working directory
    QTest::addColumn<QString>("told");          // what the notice or message says, in part
    QTest::addColumn<bool>("offersApply");      // the notice offers Apply
    QTest::addColumn<QByteArray>("afterApply"); // the ROM once applied; empty: not applied

    const QByteArray abc = patched(rom(), 0x100, "ABC");
    QTest::newRow("IPS")
        << QStringList{"hack.ips=ips"}
        << "hack.ips (IPS, 1 record) would write 3 bytes in 1 range to ROMPATH:\n    0x100  "
           "3 bytes\nhack.ips fits: every record lies within the ROM."
        << true << abc;
    QTest::newRow("BPS")
        << QStringList{"hack.bps=bps"}
        << "hack.bps (BPS) would write 2 bytes in 1 range to ROMPATH:\n    0x2000  "
           "2 bytes\nhack.bps fits: the ROM's CRC-32"
        << true << patched(rom(), 0x2000, "XY");
    QTest::newRow("UPS made by vornic-patch diff")
        << QStringList{"hack.ups=ups"}
        << "hack.ups (UPS) would write 2 bytes in 1 range to ROMPATH:\n    0x3000  "
           "2 bytes\nhack.ups fits: the ROM's CRC-32"
        << true << patched(rom(), 0x3000, "UP");
    // Three bytes at 0x100 and one at 0x200 do not touch: four bytes in two ranges, and the ROM
    // ends up with both.
    QTest::newRow("two that agree") << QStringList{"a.ips=ips", "b.ips=ips-other"}
                                    << "a.ips (IPS, 1 record) and b.ips (IPS, 1 record) would "
                                       "write 4 bytes in 2 ranges"
                                    << true << patched(abc, 0x200, "Z");
#ifndef Q_OS_WIN
    // Shown as the name it is, not as markup.
    QTest::newRow("a name like markup")
        << QStringList{"<i>hack.ips=ips"}
        << "<i>hack.ips (IPS, 1 record) would write 3 bytes in 1 range to ROMPATH:" << true << abc;
#endif
    QTest::newRow("damaged")
        << QStringList{"hack.ips=ips-cut"}
        << "The patch cannot be applied to ROMPATH:\nThe patch PATH/hack.ips is cut short" << false
        << QByteArray();
    // The record starts two bytes before the end and carries four, so its last two have no place
    // in the ROM.
    QTest::newRow("past the ROM's end")
        << QStringList{"hack.ips=ips-past-end"} << "The patch cannot be applied to" << false
        << QByteArray();
    // A BPS patch carries the CRC-32 of its source. This one is made from an image that differs at
    // offset 5, so the checksum cannot match game.bin.
    QTest::newRow("BPS of another ROM")
        << QStringList{"hack.bps=bps-other-rom"} << "The patch cannot be applied to" << false
        << QByteArray();
    // The second patch wants "Q" at 0x101, where the first writes the "B" of its "ABC".
    QTest::newRow("two that collide")
        << QStringList{"a.ips=ips", "b.ips=ips-colliding"} << "The patches cannot be applied to"
        << false << QByteArray();
    QTest::newRow("a folder") << QStringList{"patches=folder"} << "It is a folder" << false
                              << QByteArray();
}

void TestWindowPatches::droppedFileIsCheckedAndOffered()
{
    QFETCH(QStringList, files);
    QFETCH(QString, told);
    QFETCH(bool, offersApply);
    QFETCH(QByteArray, afterApply);
    // PATH/ includes its slash, so it does not match inside ROMPATH, which the rows follow with a
    // colon. A new row has to keep to that.
    told.replace("ROMPATH", fullPath("game.bin"))
        .replace("PATH/", QDir::toNativeSeparators(QDir::currentPath() + '/'));
    QStringList names;
    for (const QString& file : files) {
        const QString name = file.section('=', 0, 0);
        // The word after the first equals sign picks the recipe below. A word that matches none of
        // them makes no file, so a new kind needs a branch of its own.
        const QString what = file.section('=', 1);
        names << name;
        if (what == "ips")
            writeFile(name, ips({{0x100, "ABC"}}));
        else if (what == "ips-other")
            writeFile(name, ips({{0x200, "Z"}}));
        else if (what == "ips-colliding")
            writeFile(name, ips({{0x101, "Q"}}));
        else if (what == "ips-cut")
            writeFile(name, ips({{0x100, "ABC"}}, true));
        else if (what == "ips-past-end")
            writeFile(name, ips({{kImageSize - 2, "ABCD"}}));
        else if (what == "bps")
            writeFile(name, bps(rom(), patched(rom(), 0x2000, "XY")));
        else if (what == "ups")
            QVERIFY(diffedAsUps(name, patched(rom(), 0x3000, "UP")));
        else if (what == "bps-other-rom")
            writeFile(name, bps(patched(rom(), 5, "!"), patched(rom(), 0x2000, "XY")));
        else if (what == "folder")
            QVERIFY(QDir().mkdir(name));
    }
    drop(*window_, names);

    // A folder is answered with the window's error message, not with the patch notice, so waiting
    // for the notice would run into the timeout.
    if (files.first().endsWith("=folder")) {
        QTRY_VERIFY_WITH_TIMEOUT(errorMessage(*window_), kPatience);
        QVERIFY2(errorMessage(*window_)->text().contains(told),
                 qPrintable(errorMessage(*window_)->text()));
        QCOMPARE(*readFile("game.bin"), rom());
        return;
    }
    // The assignment sits inside the macro on purpose: it is evaluated again on each try, and box
    // ends up holding the notice that was found.
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = window_->findChild<QMessageBox*>("patchMessage")), kPatience);
    QVERIFY2(box->text().contains(told), qPrintable(box->text()));
    // The text compared above reads the same whether the label renders markup or not; the format
    // is what proves that a name such as <i>hack.ips is shown literally. Qt itself gives the label
    // this object name.
    QCOMPARE(box->findChild<QLabel*>("qt_msgbox_label")->textFormat(), Qt::PlainText);
    QCOMPARE(bool(box->findChild<QPushButton*>("applyPatch")), offersApply);
    QCOMPARE(*readFile("game.bin"), rom()); // the check wrote nothing
    if (!offersApply) {
        QVERIFY2(box->text().endsWith("Nothing was written."), qPrintable(box->text()));
        return;
    }
    // click() runs the handler before it returns, and the ROM is read at once. The test thus also
    // requires that Apply has finished writing by then.
    box->findChild<QPushButton*>("applyPatch")->click();
    QCOMPARE(*readFile("game.bin"), afterApply);
    QVERIFY(!errorMessage(*window_));
    QVERIFY(!QFileInfo::exists("game.bin-journal"));
}

void TestWindowPatches::appliedPatchIsOneStepOfUndo()
{
    // One record of six bytes and one of a single byte, far apart, so that undo has more than one
    // place to restore: 6 + 1 gives the 7 bytes in the notice.
    writeFile("hack.ips", ips({{0x100, "ABCDEF"}, {0x3000, "G"}}));
    drop(*window_, {"hack.ips"});
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = window_->findChild<QMessageBox*>("patchMessage")), kPatience);
    box->findChild<QPushButton*>("applyPatch")->click();
    const QByteArray after = patched(patched(rom(), 0x100, "ABCDEF"), 0x3000, "G");
    QCOMPARE(*readFile("game.bin"), after);
    QCOMPARE(messageOverApply(), QString("Applied hack.ips: 7 bytes written"));

    // The notice had the focus. Ctrl+Z has to reach the main window, so that must be active again
    // before the key is sent.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(*readFile("game.bin"), rom());
    // The message lists the old bytes in groups of at most four: the six at 0x100 come out as four
    // there and two at 0x104.
    QCOMPARE(messageOverApply(), QString("Took back hack.ips: 0x100 back to EE EE EE EE, 0x104 "
                                         "back to EE EE, 0x3000 back to EE"));
    QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(*readFile("game.bin"), after);
    // The first undo takes back the redone patch and the second finds nothing left. Had the two
    // records been stored as separate steps, the second would have found one.
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(messageOverApply(), QString("Nothing to undo"));
    QCOMPARE(*readFile("game.bin"), rom());
}

void TestWindowPatches::longPatchShowsItsProgress()
{
    // Forty thousand one-byte records 100 bytes apart, each a write of its own, shown from the
    // first batch on.
    qputenv("VORNIC_PROGRESS_AFTER_MS", "0");
    // Unsets the variable however the test ends, including the early return of a failed check, so
    // that later tests keep the normal delay.
    const auto unset = qScopeGuard([] { qunsetenv("VORNIC_PROGRESS_AFTER_MS"); });
    // The last record lies at 39999 * 100 = 3999900, which the three offset bytes of an IPS record
    // can hold.
    constexpr int kRecords = 40000;
    QList<std::pair<int, QByteArray>> records;
    QByteArray after = rom();
    for (int i = 0; i < kRecords; ++i) {
        // The value wraps every 256 records. Record 238 therefore writes EE, the byte the ROM is
        // filled with, and such records still count towards the 40000 bytes the notice reports.
        records.append({i * 100, QByteArray(1, char(i))});
        after[i * 100] = char(i);
    }
    writeFile("long.ips", ips(records));

    // Starts before the drop so that the reading done by the check is watched too, not just what
    // Apply does.
    VornicTest::ProgressWatch watch(*window_);
    drop(*window_, {"long.ips"});
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = window_->findChild<QMessageBox*>("patchMessage")), kPatience);
    // The check's progress must be gone by the time its notice shows.
    QVERIFY(!window_->findChild<QProgressDialog*>("changeProgress"));
    box->findChild<QPushButton*>("applyPatch")->click();
    watch.stop();
    const VornicTest::ProgressSeen& seen = watch.seen();

    QCOMPARE(*readFile("game.bin"), after);
    QCOMPARE(messageOverApply(), QString("Applied long.ips: 40000 bytes written"));
    QVERIFY(!window_->findChild<QProgressDialog*>("changeProgress"));
    QVERIFY(!QApplication::overrideCursor());
    // Checked before the flags below, which mean nothing if the watch never got a look.
    QVERIFY2(seen.looks > 0, "the window's events never ran during the change");
    QVERIFY(seen.modal);
    QVERIFY(!seen.cancel);
    QVERIFY(seen.busyCursor);
    // The check reads, Apply reads again and writes; each to its end.
    for (const QString& label : {QString("Reading: 40000 of 40000 records 100%"),
                                 QString("Writing: 40000 of 40000 records 100%")})
        QVERIFY2(seen.labels.contains(label), qPrintable(seen.labels.join(" | ")));
    // Compares where the first label of each kind appears. The loop above has shown that both
    // kinds are there, so neither index is -1.
    QVERIFY2(seen.labels.indexOf(QRegularExpression("^Writing: \\d+ of 40000 records \\d+%$")) >
                 seen.labels.indexOf(QRegularExpression("^Reading: ")),
             qPrintable(seen.labels.join(" | ")));

    // One step of undo, as a quick patch.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(*readFile("game.bin"), rom());
}

void TestWindowPatches::patchChosenFromTheDialog()
{
    writeFile("hack.ips", ips({{0x100, "ABC"}}));
    // Returns with the dialog still open, which is what lets the test go on and operate it.
    window_->applyPatchDialog();
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = window_->findChild<QFileDialog*>("applyPatchDialog")),
                             kPatience);
    dialog->selectFile(fullPath("hack.ips"));
    // accept() is protected in QFileDialog and public in QDialog. It is virtual, so the call
    // through the base class still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = window_->findChild<QMessageBox*>("patchMessage")), kPatience);
    box->findChild<QPushButton*>("cancelPatch")->click();
    // Waits for the cancelled notice to go; otherwise the search further down could find it in
    // place of the new one.
    QTRY_VERIFY_WITH_TIMEOUT(!window_->findChild<QMessageBox*>("patchMessage"), kPatience);
    QCOMPARE(*readFile("game.bin"), rom());

    // A ROM image dropped opens as from the dialog: the next patch goes to it.
    writeFile("other.bin", rom());
    // No wait between the two drops: the ROM must be open by the time the first one returns, or
    // the patch would be checked against game.bin.
    drop(*window_, {"other.bin"});
    drop(*window_, {"hack.ips"});
    QTRY_VERIFY_WITH_TIMEOUT((box = window_->findChild<QMessageBox*>("patchMessage")), kPatience);
    QVERIFY2(box->text().contains(fullPath("other.bin")), qPrintable(box->text()));
}

void TestWindowPatches::patchMadeFromTheWindow_data()
{
    QTest::addColumn<QString>("original"); // the image the patch starts from
    QTest::addColumn<QString>("name");     // what it is saved as
    QTest::addColumn<QString>("told");     // the notice, or the error message, in part

    // The 21 bytes are 5 for the header, 5 + 2 for the record at 0x100, 5 + 1 for the one at
    // 0x3FBA14 and 3 for the end mark.
    QTest::newRow("IPS") << "original.bin"
                         << "mine.ips"
                         << "Wrote PATH/mine.ips: an IPS patch of 2 records, 21 bytes.";
    QTest::newRow("BPS") << "original.bin"
                         << "mine.bps"
                         << "Wrote PATH/mine.bps: a BPS patch from CRC32";
    // Starts with neither "Wrote" nor a file name, so the test takes it for a refusal and looks
    // for the error message.
    QTest::newRow("the ROM itself") << "game.bin"
                                    << "mine.ips"
                                    << "is the ROM image itself: a patch from it changes nothing. "
                                       "PATH/mine.ips was not written.";
    // As diff makes it: an IPS patch may grow the image it is applied to.
    QTest::newRow("IPS of a smaller original") << "short.bin"
                                               << "mine.ips"
                                               << "Wrote PATH/mine.ips: an IPS patch of";
    QTest::newRow("a name of neither format")
        << "original.bin"
        << "mine.txt"
        << "Cannot tell the patch's format from the name PATH/mine.txt: end it in .ips or .bps.";
}

// The patch of one's work, made from the window, turns the original into the ROM when
// vornic-patch applies it.
void TestWindowPatches::patchMadeFromTheWindow()
{
    QFETCH(QString, original);
    QFETCH(QString, name);
    QFETCH(QString, told);
    told.replace("PATH/", QDir::toNativeSeparators(QDir::currentPath() + '/'));
    writeFile("original.bin", rom());
    writeFile("short.bin", rom().left(1024));
    const QByteArray mine = patched(patched(rom(), 0x100, "AB"), 0x3FBA14, "\x07");
    // Replaces the file after init has opened the window on the unchanged ROM. The notice can come
    // out right only if the patch is made from what is on disk now.
    writeFile("game.bin", mine);

    window_->makePatchDialog();
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = window_->findChild<QFileDialog*>("originalRomDialog")),
                             kPatience);
    dialog->selectFile(fullPath(original));
    static_cast<QDialog*>(dialog)->accept();
    QTRY_VERIFY_WITH_TIMEOUT((dialog = window_->findChild<QFileDialog*>("patchFileDialog")),
                             kPatience);
    dialog->selectFile(fullPath(name));
    static_cast<QDialog*>(dialog)->accept();

    // The expected text decides the rest: "Wrote" means a notice and a file, anything else an
    // error message and no file under that name.
    const bool made = told.startsWith("Wrote");
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (box = window_->findChild<QMessageBox*>(made ? "noticeMessage" : "errorMessage")),
        kPatience);
    QVERIFY2(box->text().contains(told), qPrintable(box->text()));
    QCOMPARE(*readFile("game.bin"), mine);
    if (!made) {
        QVERIFY(!QFileInfo::exists(name));
        return;
    }
    // The round trip is run for the full-sized original, in both formats; the row with the short
    // one ends at the notice.
    if (original != "original.bin")
        return;
    QProcess patcher;
    // The BPS patch goes through the same subcommand, despite its name. It changes the original in
    // place, which is why that file is compared with the ROM afterwards.
    patcher.start(patcherPath(), {"apply-ips", name, "--rom", original});
    QVERIFY(patcher.waitForFinished(60000));
    QVERIFY2(patcher.exitCode() == 0, patcher.readAllStandardError().constData());
    QCOMPARE(*readFile(original), mine);

    // The original is remembered for the next patch.
    window_->makePatchDialog();
    QTRY_VERIFY_WITH_TIMEOUT((dialog = window_->findChild<QFileDialog*>("originalRomDialog")),
                             kPatience);
    // selectedFiles() gives absolute paths with forward slashes, so the expected value comes from
    // QFileInfo and not from fullPath, which would turn them round on Windows.
    QCOMPARE(dialog->selectedFiles(), QStringList{QFileInfo(original).absoluteFilePath()});
}

// Supplies main() with a QApplication. The class with Q_OBJECT is declared in a source file, so
// the generated moc code has to be included after it.
QTEST_MAIN(TestWindowPatches)
#include "tst_window_patches.moc"
