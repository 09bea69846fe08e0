#include "ui/main_window.h"

#include "ui/apply_undo.h"
#include "ui/asset_path.h"
#include "ui/background_picture.h"
#include "ui/confirmation_window.h"
#include "ui/enter_clicks.h"
#include "ui/error_message.h"
#include "ui/form_font.h"
#include "ui/list_box.h"
#include "ui/rom_tooltips.h"
#include "ui/value_box.h"
#include "ui/window_frame.h"
#include "ui/zoom_picture.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

#include <array>

namespace VornicEditor
{
namespace
{

// The pictures that come with the window, by their resource names.
const QString kTitlePicture = QStringLiteral(":/MyForm/pictureBox3.Image");
const QString kInitialPreviewPicture = QStringLiteral(":/MyForm/pictureBox2.Image");
const QString kErrorPicture = QStringLiteral(":/MyForm/errorImage");

constexpr std::string_view kRomMapDocument = "Images\\Rom Map.html";
constexpr std::string_view kRamMapDocument = "Debug\\Images\\Ram Map.html";

constexpr QSize kClientSize(989, 535);
constexpr QColor kBackColor(0, 0, 192);
constexpr QColor kApplyGreen(0, 192, 0);
void setForeground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

ListBox* makeList(QWidget* parent, const char* name, PatchList list, QRect geometry)
{
    auto* box = new ListBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    box->setSortingEnabled(false);
    box->setUniformItemSizes(true);
    // A long item is cut at the edge rather than scrolled sideways.
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const PatchEntry& entry : entriesOf(list)) {
        auto* item = new QListWidgetItem(text(entry.itemText), box);
        item->setSizeHint(QSize(geometry.width(), 16));
    }
    return box;
}

} // namespace

MyForm::MyForm(Shell& shell, QWidget* parent) : QWidget(parent), shell_(shell)
{
    InitializeComponent();
}

MyForm::~MyForm() = default;

void MyForm::InitializeComponent()
{
    setObjectName(QStringLiteral("MyForm"));
    setWindowTitle(QStringLiteral("Vornic Editor"));
    setFont(formFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackColor);
    setPalette(palette);
    pendingBackground_ = backgroundPicture();

    // Created in the order of the window's stacking, front first.
    makePatchPanel();
    makeButtons();
    setTabOrderAndStacking();
    clickFocusedButtonsOnEnter(*this);

    // A frame without resize handles that still offers minimise and maximise. Maximised, the
    // controls stay put and only the background stretches over the larger window; any other
    // resize (an Alt-drag, a keyboard resize) is taken back.
    setMinimumSize(kClientSize);
    resize(kClientSize);
    setFixedSingleFrame(*this);
    // A window manager tells a maximise by two messages, the new size first and the new state
    // after it; the check waits for the second.
    sizeCheck_.setSingleShot(true);
    sizeCheck_.setInterval(250);
    connect(&sizeCheck_, &QTimer::timeout, this, &MyForm::restoreSizeUnlessMaximised);

    connect(button1, &QPushButton::clicked, this, &MyForm::button1_Click);
    connect(button6, &QPushButton::clicked, this, &MyForm::button6_Click);
    connect(listBox1, &QListWidget::itemSelectionChanged, this,
            &MyForm::listBox1_SelectedIndexChanged);
    connect(listBox2, &QListWidget::itemSelectionChanged, this,
            &MyForm::listBox2_SelectedIndexChanged);
    connect(numericUpDown1, &QSpinBox::valueChanged, this, &MyForm::numericUpDown1_ValueChanged);
    connect(button13, &QPushButton::clicked, this, &MyForm::button13_Click);
    connect(button10, &QPushButton::clicked, this, &MyForm::button10_Click);
    connect(button11, &QPushButton::clicked, this, &MyForm::button11_Click);
    new RomTooltips(panel_, listBox1, listBox2, button13);
    applyHistory_ = new ApplyHistory(panel_.romOptions(), this);

    showPanelState();
    button2->setFocus();
}

void MyForm::makePatchPanel()
{
    listBox2 = makeList(this, "listBox2", PatchList::Physics, {649, 201, 264, 84});
    listBox2->setAccessibleName(tr("Physics list"));

    label3 = new QLabel(this);
    label3->setObjectName(QStringLiteral("label3"));
    label3->move(702, 336);
    label3->setAutoFillBackground(true);
    QPalette white = label3->palette();
    white.setColor(QPalette::Window, Qt::white);
    label3->setPalette(white);

    label1 = new QLabel(QStringLiteral("Characters"), this);
    label1->setObjectName(QStringLiteral("label1"));
    label1->move(682, 66);
    label1->setFont(controlFont(20));
    setForeground(label1, QColor(0xE0, 0xFF, 0xFF)); // light cyan
    label1->adjustSize();
    label1->setAccessibleName(label1->text());

    pictureBox3 = new ZoomPicture(this);
    pictureBox3->setObjectName(QStringLiteral("pictureBox3"));
    pictureBox3->setGeometry(691, 108, 166, 87);
    pictureBox3->load(kTitlePicture);
    pictureBox3->setAccessibleName(tr("Title picture"));

    pictureBox2 = new ZoomPicture(this);
    pictureBox2->setObjectName(QStringLiteral("pictureBox2"));
    pictureBox2->setGeometry(724, 387, 90, 73);
    pictureBox2->load(kInitialPreviewPicture);
    pictureBox2->setAccessibleName(tr("Preview picture"));

    // Stands where a web view once showed a local copy of the ROM map. It stays hidden and
    // loads nothing.
    webBrowser1 = new QWidget(this);
    webBrowser1->setObjectName(QStringLiteral("webBrowser1"));
    webBrowser1->setGeometry(12, 532, 928, 427);
    webBrowser1->setMinimumSize(20, 20);
    webBrowser1->setAccessibleName(tr("Hidden web view"));
    webBrowser1->hide();
}

void MyForm::makeButtons()
{
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    const auto makeButton = [this](const char* name, const char* caption, QRect geometry,
                                   qreal points, const QColor& color) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(geometry);
        button->setFont(controlFont(points));
        setForeground(button, color);
        button->setAccessibleName(button->text());
        return button;
    };

    button15 = makeButton("button15", "Defualt", {794, 461, 120, 40}, 16, kApplyGreen);

    numericUpDown1 = new ValueBox(this);
    numericUpDown1->setObjectName(QStringLiteral("numericUpDown1"));
    numericUpDown1->setGeometry(710, 302, 120, 22);
    numericUpDown1->setRange(0, kLargestPatchValue);
    numericUpDown1->setSingleStep(1);
    numericUpDown1->setAccessibleName(tr("Value"));

    button14 = makeButton("button14", "Object Coordenates", {355, 395, 259, 51}, 15, highlight);
    button13 = makeButton("button13", "Apply", {649, 461, 120, 40}, 16, kApplyGreen);
    button12 = makeButton("button12", "Pallets", {29, 395, 320, 51}, 20, highlight);

    listBox1 = makeList(this, "listBox1", PatchList::Characters, {645, 201, 268, 84});
    listBox1->setAccessibleName(tr("Characters list"));

    button11 = makeButton("button11", "RAM MAP", {294, 461, 320, 51}, 20, highlight);
    button10 = makeButton("button10", "ROM MAP", {29, 461, 259, 51}, 20, highlight);
    button9 = makeButton("button9", "Controls", {430, 328, 184, 51}, 20, highlight);
    button8 = makeButton("button8", "Text", {29, 328, 184, 51}, 20, highlight);
    button7 = makeButton("button7", "Sound", {430, 264, 184, 51}, 20, highlight);
    button6 = makeButton("button6", "Physics", {430, 189, 184, 51}, 20, highlight);
    button5 = makeButton("button5", "World", {228, 264, 184, 51}, 20, highlight);
    button4 = makeButton("button4", "Levels", {29, 264, 184, 51}, 20, highlight);
    button3 = makeButton("button3", "Items", {228, 189, 184, 51}, 20, highlight);
    button1 = makeButton("button1", "Characters", {29, 189, 193, 51}, 20, highlight);
    // The desktop's menu highlight colour, which Qt's palette folds into Highlight.
    button2 = makeButton("button2", "ASM", {228, 328, 184, 51}, 20, highlight);
}

void MyForm::setTabOrderAndStacking()
{
    // Front to back, as the controls were added.
    const std::array<QWidget*, 23> stacking{
        listBox2, label3,         label1,   pictureBox3, pictureBox2, webBrowser1,
        button15, numericUpDown1, button14, button13,    button12,    listBox1,
        button11, button10,       button9,  button8,     button7,     button6,
        button5,  button4,        button3,  button1,     button2};
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        (*it)->raise();

    for (QWidget* passive :
         {static_cast<QWidget*>(label1), static_cast<QWidget*>(label3),
          static_cast<QWidget*>(pictureBox2), static_cast<QWidget*>(pictureBox3), webBrowser1})
        passive->setFocusPolicy(Qt::NoFocus);

    // Ascending tab index; focus starts on "ASM".
    const std::array<QWidget*, 18> tabOrder{button2,        button1,  button3,  button4,  button5,
                                            button6,        button7,  button8,  button9,  button10,
                                            button11,       listBox1, button12, button13, button14,
                                            numericUpDown1, button15, listBox2};
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void MyForm::button1_Click()
{
    panel_.showCharactersList();
    showPanelState();
}

void MyForm::button6_Click()
{
    panel_.showPhysicsList();
    showPanelState();
}

namespace
{
int selectedRow(const QListWidget* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}
} // namespace

void MyForm::listBox1_SelectedIndexChanged()
{
    panel_.selectCharactersEntry(selectedRow(listBox1));
    showPanelState();
}

void MyForm::listBox2_SelectedIndexChanged()
{
    panel_.selectPhysicsEntry(selectedRow(listBox2));
    showPanelState();
}

void MyForm::numericUpDown1_ValueChanged(int value)
{
    panel_.setValue(value);
}

void MyForm::button13_Click()
{
    // A number still being typed counts, as it would once the box lost the focus.
    numericUpDown1->interpretText();
    const PanelApplyResult result = panel_.apply();
    applyHistory_->recordApply(result.changes);
    switch (result.outcome) {
    case ApplyOutcome::NothingToApply:
        break;
    case ApplyOutcome::Applied:
    case ApplyOutcome::AppliedAndConfirmed:
        // Such as an earlier change, cut short by a crash, whose bytes went back first.
        if (!result.message.empty())
            showNotice(this, QString::fromStdString(result.message));
        if (result.outcome == ApplyOutcome::AppliedAndConfirmed)
            openConfirmation();
        break;
    case ApplyOutcome::Failed:
        showError(this, QString::fromStdString(result.message));
        break;
    }
}

void MyForm::button10_Click()
{
    openDocument(kRomMapDocument);
}

void MyForm::button11_Click()
{
    openDocument(kRamMapDocument);
}

void MyForm::showPanelState()
{
    const PanelState& state = panel_.state();
    listBox1->setVisible(state.charactersVisible);
    listBox2->setVisible(state.physicsVisible);
    {
        const QSignalBlocker quiet(numericUpDown1);
        numericUpDown1->setRange(state.minimum, state.maximum);
        numericUpDown1->setValue(static_cast<int>(state.value));
    }
    const QString caption = QString::fromStdString(state.caption);
    if (label3->text() != caption) {
        label3->setText(caption);
        label3->setAccessibleName(caption);
        label3->adjustSize();
    }
    if (state.picturePath != shownPicturePath_)
        showPreviewPicture(state.picturePath);
}

void MyForm::showPreviewPicture(const std::string& picturePath)
{
    shownPicturePath_ = picturePath;
    if (!pictureBox2->load(resolveAssetPath(picturePath)))
        pictureBox2->load(kErrorPicture);
}

void MyForm::openDocument(std::string_view relativePath)
{
    const QString path = resolveAssetPath(relativePath);
    if (!QFileInfo(path).isFile()) {
        showError(this, tr("Cannot open %1:\nThere is no such document.").arg(path));
        return;
    }
    // The answer may come after this window is gone.
    shell_.openDocument(path, [window = QPointer<MyForm>(this), path](const QString& reason) {
        if (window)
            showError(window, tr("Cannot open %1:\n%2").arg(path, reason));
    });
}

void MyForm::openConfirmation()
{
    // No owner: it stays open beside the main window, and closes with the program.
    auto* confirmation = new MyForm1(shell_);
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    confirmation->setAttribute(Qt::WA_QuitOnClose, false);
    confirmation->show();
    // A window of its own, not of the main window's group: a window manager that prevents
    // focus stealing would open it behind the main window unless it asks to be in front.
    confirmation->raise();
    confirmation->activateWindow();
}

void MyForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size() != kClientSize)
        sizeCheck_.start();
    if (pendingBackground_.valid()) {
        background_ = pendingBackground_.get();
        pendingBackground_ = {};
    }
    if (background_.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    QPixmap scaled = QPixmap::fromImage(
        background_.scaled(event->size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    scaled.setDevicePixelRatio(ratio);
    scaledBackground_ = std::move(scaled);
}

void MyForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        applyFrameSettings(*this);
}

void MyForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && size() != kClientSize)
        sizeCheck_.start();
}

void MyForm::restoreSizeUnlessMaximised()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    if (size() != kClientSize)
        resize(kClientSize);
}

void MyForm::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (scaledBackground_.isNull())
        painter.fillRect(event->rect(), kBackColor);
    else
        painter.drawPixmap(0, 0, scaledBackground_); // clipped to the region to repaint
}

} // namespace VornicEditor
