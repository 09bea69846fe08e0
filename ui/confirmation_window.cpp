#include "ui/confirmation_window.h"

#include "ui/error_message.h"
#include "ui/form_font.h"
#include "ui/window_frame.h"
#include "ui/zoom_picture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

namespace VornicEditor
{
namespace
{

const QString kConfirmationPicture = QStringLiteral(":/MyForm1/pictureBox1.Image");
constexpr QSize kClientSize(339, 147);
// The usual link blue would vanish on the window's blue; light cyan, underlined, reads.
const QString kLinkStyle = QStringLiteral("color: #e0ffff; text-decoration: underline");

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
    setFont(formFont());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    linkLabel1 = new QLabel(this);
    linkLabel1->setObjectName(QStringLiteral("linkLabel1"));
    // The whole text is the link; the address itself is shown nowhere.
    // The colour goes on the link itself: a label's links take the application's link colour,
    // not the window's.
    linkLabel1->setText(
        QStringLiteral("<a href=\"linkLabel1\" style=\"%1\">linkLabel1</a>").arg(kLinkStyle));
    linkLabel1->setTextFormat(Qt::RichText);
    linkLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    linkLabel1->setFocusPolicy(Qt::StrongFocus);
    linkLabel1->move(233, 13);
    linkLabel1->adjustSize();
    linkLabel1->setAccessibleName(QStringLiteral("linkLabel1"));
    connect(linkLabel1, &QLabel::linkActivated, this, &MyForm1::linkLabel1_LinkClicked);
    linkLabel1->installEventFilter(this);

    pictureBox1 = new ZoomPicture(this);
    pictureBox1->setObjectName(QStringLiteral("pictureBox1"));
    pictureBox1->setGeometry(109, 74, 94, 61);
    pictureBox1->setFocusPolicy(Qt::NoFocus);
    pictureBox1->load(kConfirmationPicture);
    pictureBox1->setAccessibleName(tr("Butterfly picture"));

    label1 = new QLabel(QStringLiteral("Success. Changes to ROM have been made"), this);
    label1->setObjectName(QStringLiteral("label1"));
    label1->move(24, 51);
    label1->adjustSize();
    label1->setAccessibleName(label1->text());

    // Front to back in the order added; they do not overlap.
    label1->raise();
    pictureBox1->raise();
    linkLabel1->raise();

    setFixedSize(kClientSize);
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
    // label is all link, so Enter on the focused label follows it, as a link label's does.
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
