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

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

using namespace VornicEditor;
using namespace VornicTest;

namespace
{

constexpr QSize kMainSize(989, 535);
constexpr QSize kConfirmationSize(339, 147);
constexpr int kSettleMs = 800; // longer than the window's own wait after a resize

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
    void edgesCannotBeDragged();
    void enterClicksTheFocusedButton_data();
    void enterClicksTheFocusedButton();
    void clickBelowTheLastRowKeepsTheSelection();
    void confirmationOffersCloseAndMoveOnly();
    void confirmationDoesNotStayInFront();

private:
    QPoint onScreen(QWidget* widget, QPoint at) { return widget->mapToGlobal(at); }
    void realClickOn(QWidget* widget) { realClick(onScreen(widget, widget->rect().center())); }
    MyForm1* applyAnimalJumpHeight();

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
    QVERIFY(QTest::qWaitForWindowActive(window_.get(), 10000));
    // Managed: the window manager has said what it offers for the window.
    QTRY_VERIFY_WITH_TIMEOUT(allowedActions(*window_).contains("CLOSE"), 10000);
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
    QTRY_VERIFY_WITH_TIMEOUT(window_->isMaximized(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(
        window_->width() > kMainSize.width() && window_->height() > kMainSize.height(), 5000);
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
    QTRY_VERIFY_WITH_TIMEOUT(!window_->isMaximized(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(window_->size(), kMainSize, 5000);
    QTest::qWait(kSettleMs);
    QCOMPARE(window_->size(), kMainSize);
    QCOMPARE(controlGeometries(*window_), before);
}

void TestWindowManager::minimiseAndRestore()
{
    window_->showMinimized();
    // WM_STATE 3: the window manager iconified it.
    QTRY_COMPARE_WITH_TIMEOUT(property32(nativeWindow(*window_), "WM_STATE").value(0), 3u, 5000);
    QTRY_VERIFY(window_->isMinimized());

    window_->showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(property32(nativeWindow(*window_), "WM_STATE").value(0), 1u, 5000);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get(), 5000));
    QTest::qWait(kSettleMs);
    QCOMPARE(window_->size(), kMainSize);
}

void TestWindowManager::edgesCannotBeDragged()
{
    SizeLog log;
    window_->installEventFilter(&log);

    // Drag the outer corner of the frame down and to the right, as a user would.
    const QList<quint32> extents = property32(nativeWindow(*window_), "_NET_FRAME_EXTENTS");
    QCOMPARE(extents.size(), 4); // left, right, top, bottom
    const QPoint corner = window_->mapToGlobal(QPoint(kMainSize.width(), kMainSize.height())) +
                          QPoint(int(extents[1]), int(extents[3])) - QPoint(1, 1);
    xdotool({"mousemove", "--sync", QString::number(corner.x()), QString::number(corner.y()),
             "mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        xdotool({"mousemove", "--sync", QString::number(corner.x() + 40 * step),
                 QString::number(corner.y() + 30 * step)});
    xdotool({"mouseup", "1"});
    QTest::qWait(kSettleMs);
    QTRY_COMPARE_WITH_TIMEOUT(window_->size(), kMainSize, 5000);

    // A resize by the window manager's own means (a keyboard resize, an Alt-drag, a pager) is
    // taken back as well.
    constexpr quint32 kWidthAndHeight = (1u << 10) | (1u << 11);
    constexpr quint32 kFromPager = 2u << 12;
    log.sizes.clear();
    sendToWindowManager(nativeWindow(*window_), "_NET_MOVERESIZE_WINDOW",
                        kWidthAndHeight | kFromPager, 0, 0, 1200, 700);
    QTRY_VERIFY_WITH_TIMEOUT(log.sizes.contains(QSize(1200, 700)), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(window_->size(), kMainSize, 5000);
    QTest::qWait(kSettleMs);
    QCOMPARE(window_->size(), kMainSize);
    QVERIFY(!window_->isMaximized());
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
        QTRY_VERIFY_WITH_TIMEOUT(physics->isVisible(), 5000);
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
    QTRY_VERIFY_WITH_TIMEOUT(openConfirmation(), 5000); // "Animal Jump Height" was applied
    QCOMPARE(readFile("file.bin")->at(0x3FBA14), '\x09');
}

MyForm1* TestWindowManager::applyAnimalJumpHeight()
{
    realClickOn(control(*window_, "button6"));
    auto* physics = control<QListWidget>(*window_, "listBox2");
    if (!QTest::qWaitFor([&] { return physics->isVisible(); }, 5000))
        return nullptr;
    realClick(physics->viewport()->mapToGlobal(physics->visualItemRect(physics->item(2)).center()));
    if (!QTest::qWaitFor([&] { return physics->currentRow() == 2; }, 5000))
        return nullptr;
    realClickOn(control(*window_, "button13"));
    if (!QTest::qWaitFor([] { return openConfirmation() != nullptr; }, 5000))
        return nullptr;
    return openConfirmation();
}

void TestWindowManager::confirmationOffersCloseAndMoveOnly()
{
    MyForm1* confirmation = applyAnimalJumpHeight();
    QVERIFY(confirmation);
    QTRY_VERIFY_WITH_TIMEOUT(allowedActions(*confirmation).contains("CLOSE"), 5000);
    const QStringList actions = allowedActions(*confirmation);
    QVERIFY2(actions.contains("MOVE"), qPrintable(actions.join(' ')));
    for (const char* refused : {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "FULLSCREEN"})
        QVERIFY2(!actions.contains(refused), qPrintable(refused + (": " + actions.join(' '))));
    QVERIFY2(!actions.contains("MINIMIZE"), qPrintable(actions.join(' ')));
    // openbox offers minimise to every window but menus and toolbars.
    QCOMPARE(atomNames(nativeWindow(*confirmation), "_NET_WM_WINDOW_TYPE"),
             QStringList{underOpenbox() ? "_NET_WM_WINDOW_TYPE_TOOLBAR"
                                        : "_NET_WM_WINDOW_TYPE_UTILITY"});
    QVERIFY(property32(nativeWindow(*confirmation), "WM_TRANSIENT_FOR").isEmpty());

    confirmation->showMinimized();
    QTest::qWait(kSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(!confirmation->isMinimized(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(property32(nativeWindow(*confirmation), "WM_STATE").value(0), 1u,
                              5000);

    constexpr quint32 kWidthAndHeight = (1u << 10) | (1u << 11);
    constexpr quint32 kFromPager = 2u << 12;
    sendToWindowManager(nativeWindow(*confirmation), "_NET_MOVERESIZE_WINDOW",
                        kWidthAndHeight | kFromPager, 0, 0, 600, 400);
    QTest::qWait(kSettleMs);
    QCOMPARE(confirmation->size(), kConfirmationSize);
}

void TestWindowManager::confirmationDoesNotStayInFront()
{
    MyForm1* confirmation = applyAnimalJumpHeight();
    QVERIFY(confirmation);
    const quint32 main = nativeWindow(*window_);
    const quint32 confirming = nativeWindow(*confirmation);
    // It opens in front, active, with the focus on its link.
    QTRY_VERIFY_WITH_TIMEOUT(stackingOrder().indexOf(confirming) > stackingOrder().indexOf(main),
                             5000);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), confirmation, 5000);
    realKey("Return");
    QTRY_COMPARE(shell_->addresses.size(), 1);

    // A click on the main window brings it in front; the confirmation stays open behind it.
    realClick(window_->mapToGlobal(QPoint(500, 100)));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), window_.get(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(stackingOrder().indexOf(main) > stackingOrder().indexOf(confirming),
                             5000);
    QTest::qWait(300);
    QVERIFY(stackingOrder().indexOf(main) > stackingOrder().indexOf(confirming));
    QVERIFY(confirmation->isVisible());
    QCOMPARE(property32(confirming, "WM_STATE").value(0), 1u);
}

QTEST_MAIN(TestWindowManager)
#include "tst_window_manager.moc"
