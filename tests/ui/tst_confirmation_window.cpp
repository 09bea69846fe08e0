/*
 * Checks the window that confirms a change to the ROM image: its looks, its animated picture, its
 * link, and when it opens and closes. Some tests build MyForm1 directly; the others click through
 * the main window on a fresh file.bin filled with one byte value. Confirmation windows have no
 * parent, so they are looked up among the top-level widgets by object name. An event filter reads
 * file.bin at the moment such a window is shown, which proves the order of writing and showing. A
 * small GIF reader checks the picture's blocks independently of Qt's decoder, and a recording
 * shell collects the addresses the link hands over.
 */
#include "tests/support/recording_shell.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/window_driver.h"
#include "ui/confirmation_window.h"
#include "ui/editor.h"
#include "ui/main_window.h"
#include "ui/zoom_picture.h"

#include <QtTest>

#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QWindow>

#include <memory>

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

const QString kPicture = QStringLiteral(":/MyForm1/pictureBox1.Image");
const QUrl kAddress(QStringLiteral("https://www.qt.io"));

// ---- The GIF's blocks, read back byte by byte ------------------------------------------------

struct GifFrame {
    bool hasControl = false; // a Graphic Control Extension came before the image
    bool transparent = false;
    int transparentIndex = -1;
    int delay = -1; // hundredths of a second
    QRect area;
    bool localColourTable = false;
};

// The starting values tell "not there" from a real zero: a loopCount of 0 means repeat for ever,
// while -1 means that the file says nothing about repeating.
struct GifLayout {
    QByteArray signature;
    QSize screen;
    bool globalColourTable = false;
    int globalColours = 0;
    int loopCount = -1; // -1: no NETSCAPE2.0 block
    QList<GifFrame> frames;
    bool trailer = false;
    QString error; // empty when every block could be read
};

// Reads bytes in order; reading past the end yields zeros and remembers that it happened.
class ByteReader final
{
public:
    // Only a reference to the bytes is kept, so the array must outlive the reader; a temporary
    // passed here would leave it dangling.
    explicit ByteReader(const QByteArray& bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }
    // Set only by a read that wanted more than was left. Standing exactly at the end is no
    // overrun, so a caller can tell a complete file from one that was cut off.
    bool overrun() const { return overrun_; }
    qsizetype pos() const { return pos_; }

    int u8()
    {
        if (atEnd()) {
            overrun_ = true;
            return 0;
        }
        // char may be signed, and then a byte such as 0x85 would come out as -123; the cast gives
        // 133.
        return static_cast<unsigned char>(bytes_[pos_++]);
    }
    int u16()
    {
        // GIF stores the low byte first: 12 00 in hex is 18. It is read in a statement of its own
        // because C++ does not fix the order in which the two sides of "|" are evaluated.
        const int low = u8();
        return low | (u8() << 8);
    }
    QByteArray take(qsizetype count)
    {
        // On a short read nothing is returned and the position jumps to the end, so the loops
        // built on this reader stop instead of reading the rest out of step.
        if (count > bytes_.size() - pos_) {
            overrun_ = true;
            pos_ = bytes_.size();
            return {};
        }
        QByteArray part = bytes_.mid(pos_, count);
        pos_ += count;
        return part;
    }
    // A chain of data sub-blocks up to its zero-length terminator.
    QList<QByteArray> subBlocks()
    {
        QList<QByteArray> blocks;
        // For the bytes 03 01 00 00 00 this yields one block, 01 00 00, and stops at the last
        // zero. Reading past the end gives a zero as well, so a chain that is cut off also ends.
        for (int size = u8(); size > 0 && !overrun_; size = u8())
            blocks << take(size);
        return blocks;
    }

private:
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
    bool overrun_ = false;
};

// Reads the 13 bytes of header and screen description, then the colour table if there is one, then
// block after block up to the trailer. The compressed pixels are skipped, not decoded. What was
// read before a fault stays in the result, so callers must look at error first.
GifLayout readGifLayout(const QByteArray& bytes)
{
    GifLayout gif;
    ByteReader in(bytes);
    gif.signature = in.take(6);
    gif.screen.setWidth(in.u16());
    gif.screen.setHeight(in.u16());
    const int packed = in.u8();
    in.u8(); // background colour index
    in.u8(); // the ratio of pixel width to height
    gif.globalColourTable = packed & 0x80;
    if (gif.globalColourTable) {
        // The low three bits hold the size as a power: 3 gives 2 << 3 = 16 colours, which take 48
        // bytes at three bytes each.
        gif.globalColours = 2 << (packed & 0x07);
        in.take(3 * gif.globalColours);
    }

    // A control block comes before the image it belongs to, so its values wait here until the
    // image is read. The reset after each image keeps them from passing to a later one that has no
    // control block.
    GifFrame pending;
    while (!in.overrun() && !in.atEnd()) {
        // Taken before the first byte is consumed, so that the error message names where the block
        // starts.
        const qsizetype blockStart = in.pos();
        const int introducer = in.u8();
        if (introducer == 0x3B) {
            gif.trailer = true;
            break;
        }
        if (introducer == 0x21) {
            const int label = in.u8();
            // The sub-blocks are read for every extension, also for those not evaluated below;
            // otherwise their data would be taken for the next block.
            const QList<QByteArray> blocks = in.subBlocks();
            if (label == 0xF9 && !blocks.isEmpty() && blocks[0].size() == 4) {
                // The four bytes are the flags, the delay's low and high byte, and the transparent
                // index; the lowest flag bit says whether that index counts.
                const QByteArray& b = blocks[0];
                pending.hasControl = true;
                pending.transparent = b[0] & 0x01;
                pending.delay =
                    static_cast<unsigned char>(b[1]) | (static_cast<unsigned char>(b[2]) << 8);
                pending.transparentIndex = static_cast<unsigned char>(b[3]);
            } else if (label == 0xFF && blocks.size() >= 2 && blocks[0] == "NETSCAPE2.0" &&
                       blocks[1].size() == 3 && blocks[1][0] == 1) {
                // The second sub-block is a 1 followed by the repeat count, low byte first.
                gif.loopCount = static_cast<unsigned char>(blocks[1][1]) |
                                (static_cast<unsigned char>(blocks[1][2]) << 8);
            }
            continue;
        }
        if (introducer == 0x2C) {
            const int x = in.u16();
            const int y = in.u16();
            const int w = in.u16();
            const int h = in.u16();
            const int imagePacked = in.u8();
            pending.area = QRect(x, y, w, h);
            pending.localColourTable = imagePacked & 0x80;
            if (pending.localColourTable)
                in.take(3 * (2 << (imagePacked & 0x07)));
            // This byte stands in front of the sub-block chain. Left unread, it would be taken for
            // the first block's length and everything after it would be out of step.
            in.u8(); // LZW minimum code size
            in.subBlocks();
            gif.frames << pending;
            pending = {};
            continue;
        }
        // The length of an unknown block is unknown too, so there is no place from which reading
        // could go on.
        gif.error = QString("unknown block 0x%1 at byte %2").arg(introducer, 2, 16).arg(blockStart);
        return gif;
    }
    // A file that is cut off has no trailer either, so the overrun is asked about first to give
    // the more exact reason.
    if (in.overrun())
        gif.error = QStringLiteral("the data end inside a block");
    else if (!gif.trailer)
        gif.error = QStringLiteral("no trailer");
    return gif;
}

QString describe(const GifFrame& frame)
{
    // As text, two frames can be compared with QCOMPARE, and a failure shows the values that
    // differ.
    return QString("control %1, transparent %2 index %3, delay %4, area %5,%6 %7x%8, %9")
        .arg(frame.hasControl)
        .arg(frame.transparent)
        .arg(frame.transparentIndex)
        .arg(frame.delay)
        .arg(frame.area.x())
        .arg(frame.area.y())
        .arg(frame.area.width())
        .arg(frame.area.height())
        .arg(frame.localColourTable ? "own colour table" : "global colour table");
}

// ---- Finding and watching confirmation windows ---------------------------------------------

QList<QWidget*> openConfirmations()
{
    // Qt promises no order for the top-level widgets, so callers take first() only after checking
    // that the list holds one window.
    QList<QWidget*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "MyForm1" && w->isVisible())
            open << w;
    return open;
}

// Counts hidden windows as well, which openConfirmations leaves out: one that was closed but not
// yet deleted, or built and not shown, is still found.
bool anyConfirmationExists()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "MyForm1")
            return true;
    return false;
}

// Notes file.bin as it is at the moment each confirmation window appears.
class ConfirmationWatcher final : public QObject
{
public:
    // A filter on the application sees the events of every object in the main thread, so windows
    // need not be known in advance.
    ConfirmationWatcher() { qApp->installEventFilter(this); }
    ~ConfirmationWatcher() override { qApp->removeEventFilter(this); }

    QList<QByteArray> romWhenShown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Native window objects get Show events too; the widget test leaves them out, so each
        // showing is noted once. The event is only observed: returning false lets it go on to the
        // window.
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            watched->objectName() == "MyForm1")
            romWhenShown << readFile("file.bin").value_or("(no file.bin)");
        return false;
    }
};

QPoint linkPoint(QLabel* link)
{
    return link->contentsRect().center();
}

bool nearlyWhite(QRgb pixel)
{
    // Smoothed letters are seldom pure white, hence the margin; the blue background fails on its
    // red and green of 0.
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

} // namespace

// Qt Test calls init before and cleanup after every test function and every data row, so no row
// sees the files or windows of another.
class TestConfirmationWindow final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pictureIsTheLoopingButterfly();
    void windowIsASmallFixedBlueWindow();
    void controlsStandAsLaidOut_data();
    void controlsStandAsLaidOut();
    void pictureIsZoomedAndPlays();

    void onlyConfirmingEntriesOpenAWindow_data();
    void onlyConfirmingEntriesOpenAWindow();
    void windowAppearsAfterTheWritesLanded_data();
    void windowAppearsAfterTheWritesLanded();
    void failedApplyOpensNoWindow_data();
    void failedApplyOpensNoWindow();

    void linkHandsTheAddressToTheShell_data();
    void linkHandsTheAddressToTheShell();
    void refusedLinkNamesTheAddress();
    void linkReadsOnTheBlue();
    void clicksOnMessageAndPictureDoNothing();

    void closingTheMainWindowClosesThemAll();

private:
    // Applies a Physics entry with the typed value, through clicks.
    void applyPhysics(int row, const QString& typed);
    MyForm1* openOneThroughTheMainWindow();

    // Declared in the order they are built, so destruction runs backwards: the main window goes
    // before the shell it was given, and the working directory goes last.
    std::unique_ptr<WorkingDirectory> dir_;
    std::unique_ptr<RecordingShell> shell_;
    std::unique_ptr<ConfirmationWatcher> watcher_;
    std::unique_ptr<MyForm> main_;
};

void TestConfirmationWindow::init()
{
    // file.bin is named without a path, so the working directory has to stand before the file is
    // written, and the file before the main window is made.
    dir_ = std::make_unique<WorkingDirectory>();
    writeFile("file.bin", QByteArray(kImageSize, kFill));
    shell_ = std::make_unique<RecordingShell>();
    watcher_ = std::make_unique<ConfirmationWatcher>();
    main_ = std::make_unique<MyForm>(*shell_);
    main_->show();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
}

void TestConfirmationWindow::cleanup()
{
    // Windows a test left open, and those already closed but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "MyForm1")
            w->deleteLater();
    // Deletions asked for with deleteLater normally wait for the event loop. Sending them here
    // carries them out at once, so that the check on the next line sees only windows that really
    // stayed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Remembered now and checked at the very end: a failing QVERIFY returns at once and would skip
    // the resets below.
    const bool leftOver = anyConfirmationExists();
    main_.reset();
    watcher_.reset();
    shell_.reset();
    dir_.reset();
    QVERIFY(!leftOver);
}

// button6 brings up the Physics entries in listBox2 and button13 applies the chosen one. The row
// has to be selected before applying, since with nothing selected nothing is written.
void TestConfirmationWindow::applyPhysics(int row, const QString& typed)
{
    click(*main_, "button6");
    clickRow(control<QListWidget>(*main_, "listBox2"), row);
    typeValue(*main_, typed);
    click(*main_, "button13");
}

// Gives nullptr unless exactly one confirmation window is open. Callers must check the result
// themselves, because a QVERIFY in here would leave only this helper and not the test.
MyForm1* TestConfirmationWindow::openOneThroughTheMainWindow()
{
    applyPhysics(2, "1"); // "Animal Jump Height"
    const QList<QWidget*> open = openConfirmations();
    if (open.size() != 1)
        return nullptr;
    return qobject_cast<MyForm1*>(open.first());
}

void TestConfirmationWindow::pictureIsTheLoopingButterfly()
{
    // The bytes built into the program, not the file in the source tree.
    QFile file(kPicture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const GifLayout gif = readGifLayout(file.readAll());
    QVERIFY2(gif.error.isEmpty(), qPrintable(gif.error));

    QCOMPARE(gif.signature, QByteArray("GIF89a"));
    QCOMPARE(gif.screen, QSize(18, 22));
    QVERIFY(gif.globalColourTable);
    QCOMPARE(gif.globalColours, 16);
    QCOMPARE(gif.loopCount, 0); // without end

    // In hundredths of a second, as the file stores them. They add up to 300, so one round of the
    // animation takes three seconds.
    const QList<int> delays{133, 10, 10, 10, 10, 87, 10, 10, 10, 10};
    QStringList expected;
    for (int delay : delays) {
        GifFrame frame{true, true, 13, delay, QRect(0, 0, 18, 22), false};
        expected << describe(frame);
    }
    QStringList found;
    for (const GifFrame& frame : gif.frames)
        found << describe(frame);
    QCOMPARE(found, expected);

    // Qt reads it the same way: ten frames, forever, the first held for 1.33 s.
    QImageReader reader(kPicture);
    QVERIFY(reader.supportsAnimation());
    QCOMPARE(reader.imageCount(), 10);
    // Qt counts differently from the file: the 0 stored in the GIF, for no end, is reported as -1.
    QCOMPARE(reader.loopCount(), -1);
    const QImage first = reader.read();
    QCOMPARE(first.size(), QSize(18, 22));
    QVERIFY(first.hasAlphaChannel());
    // Qt answers in milliseconds, so the file's 133 hundredths become 1330. The first frame has to
    // be read before asking.
    QCOMPARE(reader.nextImageDelay(), 1330);
}

void TestConfirmationWindow::windowIsASmallFixedBlueWindow()
{
    MyForm1 window(*shell_);
    // The name matters beyond this test: openConfirmations, the watcher and cleanup all find the
    // window by it.
    QCOMPARE(window.objectName(), QString("MyForm1"));
    QVERIFY(!window.isVisible()); // built, not yet shown
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(window.isWindow());
    QCOMPARE(window.parentWidget(), nullptr);
#ifdef Q_OS_WIN
    QCOMPARE(window.windowType(), Qt::Tool); // the tool-window frame of Windows itself
#else
    QCOMPARE(window.windowType(), Qt::Window);
#endif
    const Qt::WindowFlags flags = window.windowFlags();
    // Without the customize hint the window system would add its usual buttons.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(window.windowTitle().trimmed().isEmpty());
    // The native window keeps a title of its own, which is what the window system gets, so it is
    // checked besides the widget's.
    QVERIFY(window.windowHandle()->title().trimmed().isEmpty());

    QCOMPARE(window.size(), QSize(339, 147));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(window.minimumSize(), QSize(339, 147));
    QCOMPARE(window.maximumSize(), QSize(339, 147));

    QCOMPARE(window.palette().color(QPalette::Window), QColor(0, 0, 255));
    QCOMPARE(window.palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(window.autoFillBackground());

    // What is drawn: blue around the controls, white text in the message, and the blue
    // through the picture's transparent corner.
    const QImage shot = window.grab().toImage();
    // The grabbed image is in device pixels while the points are in widget coordinates. At a ratio
    // of 2 the point 336,144 is read at 672,288.
    const qreal ratio = shot.devicePixelRatio();
    const auto at = [&](QPoint p) { return shot.pixel((QPointF(p) * ratio).toPoint()); };
    for (QPoint p : {QPoint(2, 2), QPoint(336, 144), QPoint(170, 30)})
        QCOMPARE(QColor(at(p)), QColor(0, 0, 255));
    auto* message = control<QLabel>(window, "label1");
    bool whiteText = false;
    const QRect messageArea = message->geometry();
    for (int y = messageArea.top(); y <= messageArea.bottom() && !whiteText; ++y)
        for (int x = messageArea.left(); x <= messageArea.right() && !whiteText; ++x)
            whiteText = nearlyWhite(at(QPoint(x, y)));
    QVERIFY(whiteText);
    auto* picture = control<ZoomPicture>(window, "pictureBox1");
    // pictureRect is relative to the picture box, so the point is mapped to the window before it
    // is looked up in the window's image; one pixel inwards keeps it off the very edge.
    const QPoint corner = picture->mapTo(&window, picture->pictureRect().topLeft() + QPoint(1, 1));
    QCOMPARE(QColor(at(corner)), QColor(0, 0, 255));
}

void TestConfirmationWindow::controlsStandAsLaidOut_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry"); // a size of -1 x -1: sized to its text
    QTest::addColumn<bool>("link");      // the whole text is a link
    QTest::addColumn<bool>("tabStop");

    // Front to back, as stacked.
    QTest::newRow("linkLabel1") << "QLabel"
                                << "linkLabel1" << QRect(233, 13, -1, -1) << true << true;
    QTest::newRow("pictureBox1") << "VornicEditor::ZoomPicture"
                                 << "" << QRect(109, 74, 94, 61) << false << false;
    QTest::newRow("label1") << "QLabel"
                            << "Success. Changes to ROM have been made" << QRect(24, 51, -1, -1)
                            << false << false;
}

void TestConfirmationWindow::controlsStandAsLaidOut()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(bool, link);
    QFETCH(bool, tabStop);
    // The row's name is also the control's object name, so renaming a row makes the lookup fail.
    const QByteArray name = QTest::currentDataTag();

    MyForm1 window(*shell_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget* widget = control(window, name.constData());

    QCOMPARE(widget->parentWidget(), &window);
    QCOMPARE(QString(widget->metaObject()->className()), kind);
    QString shown;
    QString linkText;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // The document takes the markup out, leaving the text as the user reads it. Plain text
        // goes in unparsed, so that a "<" in it would not be taken for a tag.
        QTextDocument document;
        if (label->textFormat() == Qt::PlainText)
            document.setPlainText(label->text());
        else
            document.setHtml(label->text());
        shown = document.toPlainText();
        // Collects only the pieces marked as a link. Comparing the result with the whole text
        // shows that no part of the label lies outside the link.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                if (fragment.fragment().charFormat().isAnchor())
                    linkText += fragment.fragment().text();
    }
    QCOMPARE(shown, text);
    QCOMPARE(linkText, link ? text : QString());
    QCOMPARE(widget->pos(), geometry.topLeft());
    if (geometry.width() >= 0)
        QCOMPARE(widget->size(), geometry.size());
    else
        QCOMPARE(widget->size(), widget->sizeHint());
    QVERIFY2(window.rect().contains(widget->geometry()), qPrintable(QString("%1 x %2 at %3, %4")
                                                                        .arg(widget->width())
                                                                        .arg(widget->height())
                                                                        .arg(widget->x())
                                                                        .arg(widget->y())));
    QVERIFY(widget->isVisible());
    QVERIFY(!widget->accessibleName().isEmpty());
    QCOMPARE(widget->focusPolicy() != Qt::NoFocus, tabStop);

    // Stacked front to back as listed, and none covers another.
    const QList<QWidget*> stacked = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QStringList frontToBack;
    // Qt keeps child widgets from back to front, hence the walk in reverse. The comparison also
    // fails if the window has a further direct child widget.
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it)
        frontToBack << (*it)->objectName();
    QCOMPARE(frontToBack, QStringList({"linkLabel1", "pictureBox1", "label1"}));
    for (QWidget* other : stacked)
        if (other != widget)
            QVERIFY2(!other->geometry().intersects(widget->geometry()),
                     qPrintable(other->objectName()));

    // The link is the only stop of the Tab key.
    const QStringList walk = tabWalk(window, control(window, "linkLabel1"));
    QCOMPARE(walk, QStringList{"linkLabel1"});
}

void TestConfirmationWindow::pictureIsZoomedAndPlays()
{
    MyForm1 window(*shell_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* picture = control<ZoomPicture>(window, "pictureBox1");

    QCOMPARE(picture->source(), kPicture);
    QVERIFY(picture->isAnimated());
    QCOMPARE(picture->frameCount(), 10);
    QVERIFY(picture->isPlaying());
    // 18 x 22 zoomed into 94 x 61: as tall as the box, about 50 wide, centred.
    const QRect shownAt = picture->pictureRect();
    // Height is the tighter limit: 61 / 22 is about 2.77, against 94 / 18 at about 5.22. The width
    // follows as 18 x 61 / 22, about 49.9.
    QCOMPARE(shownAt.height(), 61);
    QVERIFY2(qAbs(shownAt.width() - 50) <= 1, qPrintable(QString::number(shownAt.width())));
    // QRect::right() is the last column inside, hence the extra 1. With a width of 50 the left
    // edge is at 22 and the right at 71, which leaves 94 - 71 - 1 = 22 on the other side. One
    // pixel of rounding is allowed.
    QVERIFY(qAbs(shownAt.left() - (picture->width() - shownAt.right() - 1)) <= 1);
    QCOMPARE(shownAt.top(), 0);

    // The wings move on by themselves: the first frame is held for 1.33 s.
    QSignalSpy frames(picture, &ZoomPicture::frameChanged);
    // The second change is due about 0.1 s after the first, so 3 s leave time for both. Waiting
    // for two shows that the animation goes on and does not stop after one step.
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 2, 3000);
}

void TestConfirmationWindow::onlyConfirmingEntriesOpenAWindow_data()
{
    QTest::addColumn<bool>("physics");
    QTest::addColumn<int>("row"); // -1: nothing selected
    QTest::addColumn<int>("windows");

    // The position in this list is the row clicked in listBox1, so the order has to match the
    // window's.
    const QStringList characters = {
        "Lives (Start With)", "Baddy Hit Counter",       "Banana Counter",
        "Brom Invinsibelity", "Kill Enemies on Contact", "Keep Animals After completing levels."};
    for (int row = 0; row < characters.size(); ++row)
        QTest::newRow(qPrintable(characters[row])) << false << row << 0;
    QTest::newRow("nothing selected in Characters") << false << -1 << 0;
    // This entry writes to the ROM like its neighbours but opens no window, so a test that only
    // looked for a write could not tell them apart.
    QTest::newRow("Brom (Jump Height)") << true << 0 << 0;
    QTest::newRow("Brom Jump Multiple Times in mid air.") << true << 1 << 1;
    QTest::newRow("Animal Jump Height") << true << 2 << 1;
    QTest::newRow("nothing selected in Physics") << true << -1 << 0;
}

void TestConfirmationWindow::onlyConfirmingEntriesOpenAWindow()
{
    QFETCH(bool, physics);
    QFETCH(int, row);
    QFETCH(int, windows);

    if (physics)
        click(*main_, "button6");
    if (row >= 0)
        clickRow(control<QListWidget>(*main_, physics ? "listBox2" : "listBox1"), row);
    typeValue(*main_, "1"); // a value every entry writes
    click(*main_, "button13");

    QVERIFY(!errorMessage(*main_));
    const bool wrote = *readFile("file.bin") != QByteArray(kImageSize, kFill);
    // Ties writing to the selection alone. Together with the window count below, it shows that the
    // entries without a window still did their work.
    QCOMPARE(wrote, row >= 0);
    QCOMPARE(openConfirmations().size(), windows);
    // Also catches a window that was shown and had vanished again before the open ones were
    // counted.
    QCOMPARE(watcher_->romWhenShown.size(), windows);
}

void TestConfirmationWindow::windowAppearsAfterTheWritesLanded_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    // Paired with bytes by index: the first row puts 0x29 at 0x3FB925 and 0x80 at 0x3FB924. The
    // byte strings are built from C literals, which end at a zero, so a zero byte could not be
    // listed this way.
    QTest::addColumn<QList<int>>("offsets");
    QTest::addColumn<QByteArray>("bytes");

    // The multiple jumps write 0x3FB925 first, then 0x3FB924: the window waits for the second.
    QTest::newRow("Brom Jump Multiple Times in mid air.")
        << 1 << "1" << QList<int>{0x3FB925, 0x3FB924} << QByteArray("\x29\x80");
    QTest::newRow("Animal Jump Height") << 2 << "7" << QList<int>{0x3FBA14} << QByteArray("\x07");
}

void TestConfirmationWindow::windowAppearsAfterTheWritesLanded()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QList<int>, offsets);
    QFETCH(QByteArray, bytes);
    // The whole expected image, so the comparisons below also fail if a byte outside the listed
    // offsets changed.
    QByteArray patched(kImageSize, kFill);
    for (qsizetype i = 0; i < offsets.size(); ++i)
        patched[offsets[i]] = bytes[i];

    applyPhysics(row, typed);
    QList<QWidget*> open = openConfirmations();
    QCOMPARE(open.size(), 1);
    QCOMPARE(watcher_->romWhenShown.size(), 1);
    QVERIFY(watcher_->romWhenShown[0] == patched);
    // A QPointer turns null when its widget is deleted, which is how the end of the test tells a
    // deleted window from a hidden one.
    const QPointer<QWidget> first = open.first();

    // Its own window: modeless, without an owner, gone when closed. The main window stays
    // usable, so the second Apply goes through clicks too.
    QVERIFY(qobject_cast<MyForm1*>(first.data()));
    QCOMPARE(first->parentWidget(), nullptr);
    QCOMPARE(first->windowHandle()->transientParent(), nullptr);
    QCOMPARE(first->windowModality(), Qt::NonModal);
    QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(main_->isVisible());

    click(*main_, "button13");
    // The second Apply writes the same bytes again, so patched stays the expected image; it must
    // add a window and leave the first one open.
    open = openConfirmations();
    QCOMPARE(open.size(), 2);
    QVERIFY(open.contains(first.data()));
    QCOMPARE(watcher_->romWhenShown.size(), 2);
    QVERIFY(watcher_->romWhenShown[1] == patched);

    first->close();
    // Delete-on-close goes through deleteLater, so the event loop has to run before the pointer
    // becomes null.
    QTRY_VERIFY(first.isNull());
    QCOMPARE(openConfirmations().size(), 1);
    QVERIFY(main_->isVisible());
}

void TestConfirmationWindow::failedApplyOpensNoWindow_data()
{
    QTest::addColumn<QString>("romImage"); // what stands where file.bin should be
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing, Animal Jump Height") << "missing" << 2 << "No such file or directory";
    QTest::newRow("missing, multiple jumps") << "missing" << 1 << "No such file or directory";
    // Ends right before the first of the two bytes: the second would fit, yet neither lands.
    QTest::newRow("too small for the multiple jumps") << "short" << 1 << "smaller";
    QTest::newRow("a folder, Animal Jump Height") << "folder" << 2 << "Is a directory";
}

void TestConfirmationWindow::failedApplyOpensNoWindow()
{
    QFETCH(QString, romImage);
    QFETCH(int, row);
    QFETCH(QString, reason);

    // init has already written a full image, so it is taken away first; for "missing" that is all
    // there is to prepare.
    QVERIFY(QFile::remove("file.bin"));
    // An image of this size has 0x3FB924 as its last offset, so of the two writes only the one to
    // 0x3FB925 falls outside.
    const QByteArray shortImage(0x3FB925, kFill);
    if (romImage == "short")
        writeFile("file.bin", shortImage);
    else if (romImage == "folder")
        QVERIFY(QDir().mkdir("file.bin"));

    applyPhysics(row, "1");

    QMessageBox* box = errorMessage(*main_);
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY2(box->text().contains("file.bin") && box->text().contains(reason),
             qPrintable(box->text()));
    QVERIFY(!anyConfirmationExists()); // not even a hidden one
    QVERIFY(watcher_->romWhenShown.isEmpty());
    // A refused Apply must leave no trace: the short file keeps every byte, and a missing file is
    // not created by the attempt to write it.
    if (romImage == "short")
        QVERIFY(*readFile("file.bin") == shortImage);
    else if (romImage == "missing")
        QVERIFY(!QFileInfo::exists("file.bin"));
}

void TestConfirmationWindow::linkHandsTheAddressToTheShell_data()
{
    QTest::addColumn<bool>("mouse");
    QTest::addColumn<bool>("tabFirst"); // Tab moves onto the link inside the label
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("held"); // the key repeats before it is let go

    QTest::newRow("mouse") << true << false << 0 << false;
    // The window opens with the focus on the link: Enter alone must follow it.
    QTest::newRow("Return as the window opens") << false << false << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter as the window opens")
        << false << false << int(Qt::Key_Enter) << false;
    QTest::newRow("Tab, then Return") << false << true << int(Qt::Key_Return) << false;
    QTest::newRow("Return held down") << false << false << int(Qt::Key_Return) << true;
}

void TestConfirmationWindow::linkHandsTheAddressToTheShell()
{
    QFETCH(bool, mouse);
    QFETCH(bool, tabFirst);
    QFETCH(int, key);
    QFETCH(bool, held);
    QCOMPARE(MyForm1::linkAddress(), kAddress);
    MyForm1* window = openOneThroughTheMainWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* link = control<QLabel>(*window, "linkLabel1");
    // The focus has to be there already, since the rows without Tab send their key without moving
    // it first.
    QCOMPARE(QApplication::focusWidget(), link);
    if (tabFirst)
        QTest::keyClick(link, Qt::Key_Tab);

    // Two rounds show that the link can be followed again and that each activation hands over one
    // address more.
    for (int time = 1; time <= 2; ++time) {
        if (mouse) {
            QTest::mouseClick(link, Qt::LeftButton, {}, linkPoint(link));
        } else {
            // Holds after the Tab key too: the link is the window's only tab stop, so the focus
            // has nowhere else to go.
            QCOMPARE(QApplication::focusWidget(), link);
            const Qt::KeyboardModifiers modifiers =
                key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
            QTest::keyPress(link, Qt::Key(key), modifiers);
            for (int repeat = 0; held && repeat < 3; ++repeat) {
                // The last argument marks the press as an automatic repeat. Three of them before
                // the release must add no address to that of the first press.
                QKeyEvent again(QEvent::KeyPress, key, modifiers, QStringLiteral("\r"), true);
                QApplication::sendEvent(link, &again);
            }
            QTest::keyRelease(link, Qt::Key(key), modifiers);
        }
        // Compares with a list of "time" copies, so a missing, an extra and a wrong address all
        // fail.
        QCOMPARE(shell_->addresses, QList<QUrl>(time, kAddress)); // once per activation
        QVERIFY(window->isVisible());
        QVERIFY(!errorMessage(*window));
    }
    QVERIFY(shell_->documents.isEmpty());
    // The address is handed over, never shown.
    QVERIFY(!link->text().contains("qt.io"));
}

void TestConfirmationWindow::refusedLinkNamesTheAddress()
{
    MyForm1* window = openOneThroughTheMainWindow();
    QVERIFY(window);
    auto* link = control<QLabel>(*window, "linkLabel1");
    shell_->refuse = true;

    QTest::mouseClick(link, Qt::LeftButton, {}, linkPoint(link));
    QMessageBox* box = errorMessage(*window);
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY2(box->text().contains("https://www.qt.io"), qPrintable(box->text()));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QVERIFY(window->isVisible());
    // The error belongs to the window whose link was clicked; the main window must not show one as
    // well.
    QVERIFY(!errorMessage(*main_));

    box->close();
    QTRY_VERIFY(!errorMessage(*window));
    QVERIFY(window->isVisible());

    // Once the desktop takes it, the same link works again.
    shell_->refuse = false;
    QTest::mouseClick(link, Qt::LeftButton, {}, linkPoint(link));
    // Two entries, because the shell also recorded the address it refused.
    QCOMPARE(shell_->addresses, QList<QUrl>(2, kAddress));
    QVERIFY(!errorMessage(*window));

    // The browser fails after the opener took the address: the error comes then.
    shell_->failPending("The program the desktop chose for it failed.");
    // Fetched anew: the earlier box was closed, and its pointer must not be used any more.
    box = errorMessage(*window);
    QVERIFY(box);
    QVERIFY2(box->text().contains("https://www.qt.io") && box->text().contains("failed"),
             qPrintable(box->text()));
    QVERIFY(window->isVisible());
}

void TestConfirmationWindow::linkReadsOnTheBlue()
{
    MyForm1 window(*shell_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* link = control<QLabel>(window, "linkLabel1");
    const QImage shot = link->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // Light cyan on the blue: the text's pixels, and an unbroken underline below them.
    const auto lightCyan = [](QRgb p) {
        // The blue background has no red, so it fails the first condition; the margins admit
        // slightly blended text pixels.
        return qRed(p) >= 200 && qGreen(p) >= 240 && qBlue(p) >= 240;
    };
    // Starts out null and grows by each light pixel found, ending as the smallest rectangle around
    // the text and its underline.
    QRect text;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            // Where letters are smoothed, cyan and blue mix, but both have full blue, so a pixel
            // with little blue means that another colour was drawn.
            QVERIFY2(lightCyan(p) || qBlue(p) >= 200,
                     qPrintable(QString("%1,%2 is %3").arg(x).arg(y).arg(QColor(p).name())));
            if (lightCyan(p))
                text |= QRect(x, y, 1, 1);
        }
    QVERIFY2(text.width() > shot.width() / 2, "the link's text is not drawn in light cyan");
    int underline = 0;
    // The underline is expected in the lowest row of the text's rectangle. Nine tenths of it must
    // be light: for a width of 60, at least 54 pixels.
    for (int x = text.left(); x <= text.right(); ++x)
        underline += lightCyan(shot.pixel(x, text.bottom())) ? 1 : 0;
    QVERIFY2(underline >= text.width() * 9 / 10, qPrintable(QString::number(underline)));
}

void TestConfirmationWindow::clicksOnMessageAndPictureDoNothing()
{
    MyForm1* window = openOneThroughTheMainWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* focused = QApplication::focusWidget();
    const QByteArray rom = *readFile("file.bin");

    // Each control is clicked twice, in turn, so that an effect that needs a second click would
    // show as well.
    for (const char* name : {"label1", "pictureBox1", "label1", "pictureBox1"})
        click(*window, name);

    QVERIFY(shell_->addresses.isEmpty());
    QVERIFY(window->findChildren<QMessageBox*>().isEmpty());
    QVERIFY(window->isVisible());
    QCOMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(openConfirmations().size(), 1);
    QVERIFY(*readFile("file.bin") == rom);
}

void TestConfirmationWindow::closingTheMainWindowClosesThemAll()
{
    main_.reset(); // runEditor makes its own
    QList<QPointer<QWidget>> opened;
    bool drove = false;
    // With a delay of 0 this runs as soon as the event loop inside runEditor turns, when the main
    // window is expected to be on screen. It is queued beforehand because runEditor does not
    // return until the loop ends.
    QTimer::singleShot(0, [&] {
        QWidget* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "MyForm" && w->isVisible())
                window = w;
        // A failure here leaves only the lambda, so drove stays false and the guard timer has to
        // end the loop.
        QVERIFY(window);
        click(*window, "button6");
        clickRow(control<QListWidget>(*window, "listBox2"), 2); // "Animal Jump Height"
        click(*window, "button13");
        click(*window, "button13");
        // Only weak pointers are kept, since the windows are to be deleted before runEditor
        // returns and could not be asked afterwards.
        for (QWidget* w : openConfirmations())
            opened << w;
        drove = true;
        window->close();
    });
    // Should closing the main window not end the loop, this does, and the test fails.
    bool hung = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [&hung] {
        hung = true;
        QApplication::quit();
    });
    // Started before runEditor blocks; its ten seconds run inside that same event loop.
    guard.start(10000);

    QCOMPARE(runEditor(*shell_), 0);
    QVERIFY(drove);
    QVERIFY(!hung);
    QCOMPARE(opened.size(), 2);
    for (const QPointer<QWidget>& w : opened)
        QVERIFY(w.isNull()); // closed and gone, not merely hidden
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    QVERIFY(!anyConfirmationExists());
}

QTEST_MAIN(TestConfirmationWindow)
#include "tst_confirmation_window.moc"
