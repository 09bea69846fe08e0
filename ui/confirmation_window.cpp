#include "ui/confirmation_window.h"

#include "ui/control_table.h"
#include "ui/error_message.h"
#include "ui/form_font.h"
#include "ui/window_frame.h"
#include "ui/window_icon.h"
#include "ui/zoom_picture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <array>

namespace VornicEditor
{
namespace
{

constexpr QSize kClientSize(339, 147);

// The window's controls, front first; they do not overlap. Immediately invoked, so that kinds
// and colours read without their enums' names.
constexpr auto kControls = [] {
    using enum ControlKind;
    using enum ControlColour;
    // clang-format off
    return std::to_array<ControlRow>({
        // name        kind        text                                      x, y, w, h         pt colour     tab stop   spoken name
        // The whole text is the link; the address itself is shown nowhere. The usual link blue
        // would vanish on the window's blue; light cyan, underlined, reads.
        {"linkLabel1",  LinkLabel,  "linkLabel1",                             {233, 13},         0, LightCyan, 2,  true},
        {"pictureBox1", PictureBox, "",                                       {109, 74, 94, 61}, 0, Window,    1,  false, "Butterfly picture"},
        {"label1",      Label,      "Success. Changes to ROM have been made", {24, 51},          0, Window,    0,  false},
    });
    // clang-format on
}();

} // namespace

MyForm1::MyForm1(Shell& shell, QWidget* parent) : QWidget(parent), shell_(shell)
{
    InitializeComponent();
}

MyForm1::~MyForm1() = default;

QUrl MyForm1::linkAddress()
{
    return QUrl(QStringLiteral("https://www.qt.io"));
}

void MyForm1::InitializeComponent()
{
    setObjectName(QStringLiteral("MyForm1"));
    // An empty caption with only a close button, and no owner.
    setFixedToolFrame(*this);
    // Qt shows the program's name in place of an empty title; a lone space shows nothing.
    setWindowTitle(QStringLiteral(" "));
    setWindowIcon(editorIcon());
    setFont(formFont());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    QWidget* const firstTabStop = makeControls(*this, kControls);
    linkLabel1 = madeControl<QLabel>(*this, "linkLabel1");
    pictureBox1 = madeControl<ZoomPicture>(*this, "pictureBox1");
    label1 = madeControl<QLabel>(*this, "label1");
    connect(linkLabel1, &QLabel::linkActivated, this, &MyForm1::linkLabel1_LinkClicked);
    linkLabel1->installEventFilter(this);

    setFixedSize(kClientSize);
    firstTabStop->setFocus(); // the link
}

void MyForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        applyFrameSettings(*this);
}

void MyForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // This window cannot be minimised; should a window manager that ignores its hints
    // minimise it anyway, it comes straight back.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this,
                           [this] { setWindowState(windowState() & ~Qt::WindowMinimized); });
}

bool MyForm1::eventFilter(QObject* watched, QEvent* event)
{
    // A label moves its keyboard cursor onto its link only when Tab brings the focus there, not
    // when the window opens with the focus already on it; Enter would then do nothing. The
    // label is all link, so Enter on the focused label follows it.
    if (watched == linkLabel1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!key->isAutoRepeat()) // holding the key down opens the address once
                linkLabel1_LinkClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MyForm1::linkLabel1_LinkClicked()
{
    // The answer may come after this window is gone.
    shell_.openWebAddress(linkAddress(), [window = QPointer<MyForm1>(this)](const QString& reason) {
        if (window)
            showError(window, tr("Cannot open %1:\n%2").arg(linkAddress().toString(), reason));
    });
}

} // namespace VornicEditor
