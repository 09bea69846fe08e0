// The windows under a real window manager on a virtual display, given real input through the
// X server: what the window manager offers for each window, maximise, minimise, dragging the
// edges, the stacking of the confirmation window, and the keys and clicks whose way in passes
// the window manager. Run by with_window_manager once per window manager.
#include "tests/support/recording_shell.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/window_driver.h"
#include "tests/support/x11_desktop.h"
#include "ui/confirmation_window.h"
#include "ui/main_window.h"

#include <QtTest>

#include <algorithm>

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

using namespace VornicEditor;
using namespace VornicTest;

namespace
{

constexpr QSize kMainSize(989, 535);
constexpr QSize kConfirmationSize(339, 147);
// A fixed wait only where a test shows that something does not happen: longer than the
// window's own wait after a resize.
constexpr int kSettleMs = 800;
// How long a test waits for an answer (of the window manager, or of the window); the wait ends
// as soon as it comes. Generous, for a loaded machine.
constexpr int kAnswerMs = 20000;

bool underOpenbox()
{
    return qgetenv("VORNIC_WINDOW_MANAGER") == "openbox";
}

// Every control's place, to tell that none moved.
QList<QRect> controlGeometries(QWidget& window)
{
    QList<QRect> places;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        places << child->geometry();
    return places;
}

// Notes every size the window was given, to tell that the window manager did resize it.
class SizeLog final : public QObject
{
public:
    QList<QSize> sizes;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            sizes << static_cast<QResizeEvent*>(event)->size();
        return false;
    }
};

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 12 && qAbs(qGreen(a) - qGreen(b)) <= 12 &&
           qAbs(qBlue(a) - qBlue(b)) <= 12;
}

// _NET_MOVERESIZE_WINDOW: a new width and height, asked for by a pager.
constexpr quint32 kWidthAndHeight = (1u << 10) | (1u << 11);
constexpr quint32 kFromPager = 2u << 12;

// The window's pixels on the screen that are not what the window paints, outside the pictures
// that play (their frames move on between the two looks); -1 when the sizes differ.
int pixelsUnlikePainted(QWidget& window)
{
    const QImage screen =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen.size() != painted.size())
        return -1;
    QRegion still(window.rect());
    for (const char* playing : {"pictureBox2", "pictureBox3"})
        still -= control(window, playing)->geometry();
    int unlike = 0;
    for (const QRect& part : still)
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                unlike += !near(screen.pixel(x, y), painted.pixel(x, y));
    return unlike;
}

// Whether the window manager stacks window above other. Waited for with qWaitFor rather than
// QTRY_VERIFY, whose second look after a pass would fail on the stacking a window manager
// changes more than once on the way to its answer.
bool inFront(quint32 window, quint32 other)
{
    const QList<quint32> order = stackingOrder();
    return order.contains(window) && order.indexOf(window) > order.indexOf(other);
}

MyForm1* openConfirmation()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<MyForm1*>(w); form && form->isVisible())
            return form;
    return nullptr;
}

} // namespace

class TestWindowManager final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mainWindowOffersMinimiseAndMaximiseButNoHandles();
    void maximiseKeepsTheControlsAndStretchesTheBackground();
    void minimiseAndRestore();
    void resizeIsTakenBack_data();
    void resizeIsTakenBack();
    void enterClicksTheFocusedButton_data();
    void enterClicksTheFocusedButton();
    void clickBelowTheLastRowKeepsTheSelection();
    void confirmationOffersCloseAndMoveOnly();
    void confirmationDoesNotStayInFront();

private:
    QPoint onScreen(QWidget* widget, QPoint at) { return widget->mapToGlobal(at); }
    void realClickOn(QWidget* widget) { realClick(onScreen(widget, widget->rect().center())); }
    MyForm1* applyAnimalJumpHeight();
    void drag(QPoint from, QPoint step, int steps, int pauseMs, int holdMs);
    void resizeWithKeyboard();

    std::unique_ptr<WorkingDirectory> dir_;
    std::unique_ptr<RecordingShell> shell_;
    std::unique_ptr<MyForm> window_;
};

void TestWindowManager::init()
{
    dir_ = std::make_unique<WorkingDirectory>();
    writeFile("file.bin", QByteArray(kImageSize, kFill));
    shell_ = std::make_unique<RecordingShell>();
    window_ = std::make_unique<MyForm>(*shell_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get(), kAnswerMs));
    // Managed: the window manager has said what it offers for the window.
    QTRY_VERIFY_WITH_TIMEOUT(allowedActions(*window_).contains("CLOSE"), kAnswerMs);
}

void TestWindowManager::cleanup()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<MyForm1*>(w))
            delete w;
    window_.reset();
    shell_.reset();
    dir_.reset();
}

void TestWindowManager::mainWindowOffersMinimiseAndMaximiseButNoHandles()
{
    const QStringList actions = allowedActions(*window_);
    for (const char* action : {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "CLOSE", "MOVE"})
        QVERIFY2(actions.contains(action), qPrintable(action + (": " + actions.join(' '))));
    QCOMPARE(window_->size(), kMainSize);

    // flags, functions, decorations: no resize handles among the decorations.
    const QList<quint32> motif = property32(nativeWindow(*window_), "_MOTIF_WM_HINTS");
    QVERIFY(motif.size() >= 3);
    QVERIFY(motif[0] & 2u);        // the decorations are given
    QCOMPARE(motif[2] & 4u, 0u);   // without resize handles
    QVERIFY(motif[2] & (1u << 6)); // with the maximise button
}

void TestWindowManager::maximiseKeepsTheControlsAndStretchesTheBackground()
{
    const QList<QRect> before = controlGeometries(*window_);
    askToMaximise(*window_, true);
    QTRY_VERIFY_WITH_TIMEOUT(window_->isMaximized(), kAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        window_->width() > kMainSize.width() && window_->height() > kMainSize.height(), kAnswerMs);
    QTest::qWait(kSettleMs); // it stays maximised: the size is not taken back
    QVERIFY(window_->isMaximized());
    const QSize maximised = window_->size();
    QVERIFY(maximised.width() > kMainSize.width() && maximised.height() > kMainSize.height());
    QCOMPARE(controlGeometries(*window_), before);

    // The background fills the larger window: its corner shows the picture's corner.
    const QImage background =
        QImage(QStringLiteral(":/MyForm/$this.BackgroundImage"))
            .scaled(maximised, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage shot = window_->grab().toImage().scaled(maximised);
    for (QPoint p : {QPoint(maximised.width() - 8, maximised.height() - 8),
                     QPoint(maximised.width() - 8, 8), QPoint(8, maximised.height() - 8)})
        QVERIFY2(near(shot.pixel(p), background.pixel(p)),
                 qPrintable(QString("at %1,%2").arg(p.x()).arg(p.y())));

    askToMaximise(*window_, false);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->isMaximized(), kAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(window_->size(), kMainSize, kAnswerMs);
    QTest::qWait(kSettleMs);
    QCOMPARE(window_->size(), kMainSize);
    QCOMPARE(controlGeometries(*window_), before);
}

void TestWindowManager::minimiseAndRestore()
{
    window_->showMinimized();
    // WM_STATE 3: the window manager iconified it.
    QTRY_COMPARE_WITH_TIMEOUT(property32(nativeWindow(*window_), "WM_STATE").value(0), 3u,
                              kAnswerMs);
    QTRY_VERIFY(window_->isMinimized());

    window_->showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(property32(nativeWindow(*window_), "WM_STATE").value(0), 1u,
                              kAnswerMs);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get(), kAnswerMs));
    QTest::qWait(kSettleMs);
    QCOMPARE(window_->size(), kMainSize);
}

void TestWindowManager::resizeIsTakenBack_data()
{
    QTest::addColumn<QString>("how");

    // A quick drag ends before the window looks at its size; a drag at a user's speed, held a
    // moment before the button goes up, is still under way when the window asks its size back.
    QTest::newRow("corner dragged quickly") << "corner";
    QTest::newRow("right edge dragged at a user's speed") << "right";
    QTest::newRow("bottom edge dragged at a user's speed") << "bottom";
    // These move the window as they resize it: taking the size back moves it back.
    QTest::newRow("left edge dragged at a user's speed") << "left";
    QTest::newRow("top edge dragged at a user's speed") << "top";
    QTest::newRow("keyboard resize") << "keyboard";
    QTest::newRow("a pager's request") << "pager";
}

void TestWindowManager::resizeIsTakenBack()
{
    QFETCH(QString, how);
    SizeLog log;
    window_->installEventFilter(&log);

    // Where the frame's edges can be taken: metacity's lie in an invisible border outside it.
    const QList<quint32> extents = property32(nativeWindow(*window_), "_NET_FRAME_EXTENTS");
    QCOMPARE(extents.size(), 4); // left, right, top, bottom
    const int beyond = underOpenbox() ? 0 : 4;
    const QPoint rightEdge =
        window_->mapToGlobal(QPoint(kMainSize.width(), kMainSize.height() / 2)) +
        QPoint(int(extents[1]) - 1 + beyond, 0);
    const QPoint bottomEdge =
        window_->mapToGlobal(QPoint(kMainSize.width() / 2, kMainSize.height())) +
        QPoint(0, int(extents[3]) / 2 + beyond);
    const QPoint corner = window_->mapToGlobal(QPoint(kMainSize.width(), kMainSize.height())) +
                          QPoint(int(extents[1]), int(extents[3])) - QPoint(1, 1) +
                          QPoint(beyond, beyond);
    // The frame's outermost pixel on the left, and the top of the title bar.
    const QPoint leftEdge = window_->mapToGlobal(QPoint(0, kMainSize.height() / 2)) -
                            QPoint(int(extents[0]) + beyond, 0);
    const QPoint topEdge = window_->mapToGlobal(QPoint(kMainSize.width() / 2, 0)) -
                           QPoint(0, int(extents[2]) + beyond);
    const QPoint placeBefore = serverPosition(*window_);
    if (how == "corner")
        drag(corner, {40, 30}, 4, 0, 0);
    else if (how == "right")
        drag(rightEdge, {5, 0}, 20, 30, 600);
    else if (how == "bottom")
        drag(bottomEdge, {0, 5}, 20, 30, 600);
    else if (how == "left")
        drag(leftEdge, {-5, 0}, 20, 30, 600);
    else if (how == "top")
        drag(topEdge, {0, -5}, 20, 30, 600);
    else if (how == "keyboard")
        resizeWithKeyboard();
    else
        sendToWindowManager(nativeWindow(*window_), "_NET_MOVERESIZE_WINDOW",
                            kWidthAndHeight | kFromPager, 0, 0, 1200, 700);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(!log.sizes.isEmpty() && log.sizes.first() != kMainSize,
                              "the window manager did not resize the window", kAnswerMs);

    // Taken back on the X server, not only in Qt's idea of the window, and for good. openbox
    // paces a drag by the window's repaints and may still apply the drag's last step after
    // the window took its size back: the window takes that back, too.
    const auto ownSize = [&] { return serverSize(*window_) == kMainSize; };
    for (int look = 0; look < 3; ++look) {
        QVERIFY2(QTest::qWaitFor(ownSize, kAnswerMs), "the size was not taken back");
        QVERIFY(windowManagerCaughtUp(*window_, kAnswerMs));
        if (look < 2)
            QTest::qWait(kSettleMs);
    }
    QCOMPARE(serverSize(*window_), kMainSize);
    QCOMPARE(window_->size(), kMainSize);
    QVERIFY(!window_->isMaximized());
    // Where it was: a drag that is taken back leaves no move behind either.
    QTRY_COMPARE_WITH_TIMEOUT(serverPosition(*window_), placeBefore, kAnswerMs);
    // No seam: the screen shows what the window paints at its size, edge to edge.
    QVERIFY2(QTest::qWaitFor([&] { return pixelsUnlikePainted(*window_) == 0; }, kAnswerMs),
             qPrintable(QString::number(pixelsUnlikePainted(*window_)) + " pixels unlike"));
}

void TestWindowManager::drag(QPoint from, QPoint step, int steps, int pauseMs, int holdMs)
{
    xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()),
             "mousedown", "1"});
    for (int i = 1; i <= steps; ++i) {
        const QPoint to = from + step * i;
        xdotool({"mousemove", "--sync", QString::number(to.x()), QString::number(to.y())});
        QTest::qWait(pauseMs);
    }
    QTest::qWait(holdMs);
    xdotool({"mouseup", "1"});
}

void TestWindowManager::resizeWithKeyboard()
{
    // metacity's key for it; openbox binds none by default, and starts one on the request an
    // application sends for it.
    if (underOpenbox()) {
        constexpr quint32 kSizeKeyboard = 9;
        constexpr quint32 kFromApplication = 1;
        const QPoint at = window_->mapToGlobal(QPoint(100, 100));
        sendToWindowManager(nativeWindow(*window_), "_NET_WM_MOVERESIZE", quint32(at.x()),
                            quint32(at.y()), kSizeKeyboard, 0, kFromApplication);
    } else {
        realKey("alt+F8");
    }
    for (const char* key : {"Right", "Right", "Right", "Right", "Down", "Down", "Down"}) {
        QTest::qWait(60);
        realKey(key);
    }
    QTest::qWait(600); // held, as a user looks at the new size before taking it
    realKey("Return");
}

void TestWindowManager::enterClicksTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("physicsShown");

    QTest::newRow("Return on Physics") << "button6"
                                       << "Return" << true;
    QTest::newRow("keypad Enter on Physics") << "button6"
                                             << "KP_Enter" << true;
    QTest::newRow("Return on ASM does nothing") << "button2"
                                                << "Return" << false;
    QTest::newRow("Ctrl+Return is no click") << "button6"
                                             << "ctrl+Return" << false;
}

void TestWindowManager::enterClicksTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(bool, physicsShown);
    auto* physics = control<QListWidget>(*window_, "listBox2");
    control(*window_, button.toLatin1().constData())->setFocus(Qt::TabFocusReason);
    QVERIFY(control(*window_, button.toLatin1().constData())->hasFocus());

    realKey(key);
    if (physicsShown) {
        QTRY_VERIFY_WITH_TIMEOUT(physics->isVisible(), kAnswerMs);
    } else {
        QTest::qWait(300);
        QVERIFY(!physics->isVisible());
    }
    QVERIFY(shell_->documents.isEmpty());
}

void TestWindowManager::clickBelowTheLastRowKeepsTheSelection()
{
    realClickOn(control(*window_, "button6"));
    auto* physics = control<QListWidget>(*window_, "listBox2");
    QTRY_VERIFY(physics->isVisible());
    const QRect lastRow = physics->visualItemRect(physics->item(2));
    realClick(physics->viewport()->mapToGlobal(lastRow.center()));
    QTRY_COMPARE(physics->currentRow(), 2);

    // Below the last of the three rows, inside the list.
    const QPoint below(lastRow.center().x(), lastRow.bottom() + 12);
    QVERIFY(physics->viewport()->rect().contains(below));
    QVERIFY(!physics->indexAt(below).isValid());
    realClick(physics->viewport()->mapToGlobal(below));
    QTest::qWait(300);
    QCOMPARE(physics->selectedItems().size(), 1);
    QCOMPARE(physics->currentRow(), 2);

    typeValue(*window_, "9");
    realClickOn(control(*window_, "button13"));
    QTRY_VERIFY_WITH_TIMEOUT(openConfirmation(), kAnswerMs); // "Animal Jump Height" was applied
    QCOMPARE(readFile("file.bin")->at(0x3FBA14), '\x09');
}

MyForm1* TestWindowManager::applyAnimalJumpHeight()
{
    realClickOn(control(*window_, "button6"));
    auto* physics = control<QListWidget>(*window_, "listBox2");
    if (!QTest::qWaitFor([&] { return physics->isVisible(); }, kAnswerMs))
        return nullptr;
    realClick(physics->viewport()->mapToGlobal(physics->visualItemRect(physics->item(2)).center()));
    if (!QTest::qWaitFor([&] { return physics->currentRow() == 2; }, kAnswerMs))
        return nullptr;
    realClickOn(control(*window_, "button13"));
    if (!QTest::qWaitFor([] { return openConfirmation() != nullptr; }, kAnswerMs))
        return nullptr;
    return openConfirmation();
}

void TestWindowManager::confirmationOffersCloseAndMoveOnly()
{
    MyForm1* confirmation = applyAnimalJumpHeight();
    QVERIFY(confirmation);
    // Close and move only, as the window manager says once it has read all the window's
    // settings: until then it may offer what it offers any window.
    const auto closeAndMoveOnly = [&] {
        const QStringList actions = allowedActions(*confirmation);
        const auto refused = {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "FULLSCREEN", "MINIMIZE"};
        return actions.contains("CLOSE") && actions.contains("MOVE") &&
               std::none_of(refused.begin(), refused.end(),
                            [&](const char* action) { return actions.contains(action); });
    };
    QVERIFY2(QTest::qWaitFor(closeAndMoveOnly, kAnswerMs),
             qPrintable(allowedActions(*confirmation).join(' ')));
    QVERIFY(windowManagerCaughtUp(*confirmation, kAnswerMs));
    QVERIFY2(closeAndMoveOnly(), qPrintable(allowedActions(*confirmation).join(' ')));
    // openbox offers minimise to every window but menus and toolbars.
    QCOMPARE(atomNames(nativeWindow(*confirmation), "_NET_WM_WINDOW_TYPE"),
             QStringList{underOpenbox() ? "_NET_WM_WINDOW_TYPE_TOOLBAR"
                                        : "_NET_WM_WINDOW_TYPE_UTILITY"});
    QVERIFY(property32(nativeWindow(*confirmation), "WM_TRANSIENT_FOR").isEmpty());

    confirmation->showMinimized();
    QVERIFY(windowManagerCaughtUp(*confirmation, kAnswerMs));
    QTRY_VERIFY_WITH_TIMEOUT(!confirmation->isMinimized(), kAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(property32(nativeWindow(*confirmation), "WM_STATE").value(0), 1u,
                              kAnswerMs);

    sendToWindowManager(nativeWindow(*confirmation), "_NET_MOVERESIZE_WINDOW",
                        kWidthAndHeight | kFromPager, 0, 0, 600, 400);
    QVERIFY(windowManagerCaughtUp(*confirmation, kAnswerMs));
    QCOMPARE(serverSize(*confirmation), kConfirmationSize);
    QCOMPARE(confirmation->size(), kConfirmationSize);
}

void TestWindowManager::confirmationDoesNotStayInFront()
{
    MyForm1* confirmation = applyAnimalJumpHeight();
    QVERIFY(confirmation);
    const quint32 main = nativeWindow(*window_);
    const quint32 confirming = nativeWindow(*confirmation);
    // It opens in front, active, with the focus on its link. The window manager raises the
    // main window for the click on "Apply" while the confirmation opens, so the stacking may
    // change hands until it has handled both.
    QTRY_VERIFY_WITH_TIMEOUT(stackingOrder().contains(confirming), kAnswerMs);
    QVERIFY(windowManagerCaughtUp(*window_, kAnswerMs));
    QVERIFY(QTest::qWaitFor([&] { return inFront(confirming, main); }, kAnswerMs));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), confirmation, kAnswerMs);
    realKey("Return");
    QTRY_COMPARE(shell_->addresses.size(), 1);

    // A click on the main window brings it in front; the confirmation stays open behind it.
    realClick(window_->mapToGlobal(QPoint(500, 100)));
    QVERIFY(windowManagerCaughtUp(*window_, kAnswerMs));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), window_.get(), kAnswerMs);
    QVERIFY(QTest::qWaitFor([&] { return inFront(main, confirming); }, kAnswerMs));
    QTest::qWait(300);
    QVERIFY(inFront(main, confirming));
    QVERIFY(confirmation->isVisible());
    QCOMPARE(property32(confirming, "WM_STATE").value(0), 1u);
}

QTEST_MAIN(TestWindowManager)
#include "tst_window_manager.moc"
