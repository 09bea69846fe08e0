/*
 * Builds the editor's main window from a table of controls and routes its events. Clicks,
 * selections and typed values go into panel_, and showPanelState copies the panel's state back to
 * the widgets; Apply writes through the panel and hands the changes made to applyHistory_. ROM
 * images and patches come in by dialog, menu or drop and meet in openRom and offerPatches. Opening
 * a ROM replaces the panel, restarts the history and clears the lists, in that order. A timer asks
 * back the fixed client size after a resize that is not a maximise.
 */
#include "ui/main_window.h"

#include "text/display_text.h"
#include "ui/apply_undo.h"
#include "ui/asset_path.h"
#include "ui/command_box.h"
#include "ui/confirmation_window.h"
#include "ui/control_table.h"
#include "ui/enter_clicks.h"
#include "ui/error_message.h"
#include "ui/form_font.h"
#include "ui/journal_notice.h"
#include "ui/patch_check.h"
#include "ui/patch_making.h"
#include "ui/progress_dialog.h"
#include "ui/recent_roms.h"
#include "ui/rom_notice.h"
#include "ui/rom_tooltips.h"
#include "ui/rom_trouble.h"
#include "ui/value_box.h"
#include "ui/wait_cursor.h"
#include "ui/window_frame.h"
#include "ui/window_icon.h"
#include "ui/zoom_picture.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>

#include <array>

namespace VornicEditor
{
namespace
{

// Stands in for a preview picture that cannot be loaded.
const QString kErrorPicture = QStringLiteral(":/MyForm/errorImage");
// What the preview goes back to when another ROM is opened.
const QString kFirstPreviewPicture = QStringLiteral(":/MyForm/pictureBox2.Image");

constexpr std::string_view kRomMapDocument = "Images\\Rom Map.html";
constexpr std::string_view kRamMapDocument = "Debug\\Images\\Ram Map.html";

// The size the window is held at unless it is maximised, full screen or minimised; the size checks
// and requests below compare with it.
constexpr QSize kClientSize = BackgroundPicture::kClientSize;
// How often the size is asked back, a quarter of a second apart, after the window was resized.
constexpr int kSizeChecks = 40;
// Also fills the window when the background picture is null.
constexpr QColor kBackColor(0, 0, 192);

// The window's controls, front first. Immediately invoked, so that kinds and colours read
// without their enums' names.
constexpr auto kControls = [] {
    using enum ControlKind;
    using enum ControlColour;
    // clang-format off
    return std::to_array<ControlRow>({
        // name           kind            text                  x, y, width, height  pt  colour      tab stop   spoken name
        {"listBox2",       PhysicsList,    "",                   {649, 201, 264, 84}, 0,  Window,     32, true,  "Physics list"},
        // Its text is the panel's caption, shown from the start.
        {"label3",         Label,          "",                   {702, 336},          0,  WhiteBack,  31, false},
        {"label1",         Label,          "Characters",         {682, 66},           20, LightCyan,  29, false},
        {"pictureBox3",    PictureBox,     "",                   {691, 108, 166, 87}, 0,  Window,     28, false, "Title picture"},
        {"pictureBox2",    PictureBox,     "",                   {724, 387, 90, 73},  0,  Window,     27, false, "Preview picture"},
        // Keeps the window's hidden control, so that its name, place and tab index stay as the
        // window's layout gives them. It shows and loads nothing.
        {"webBrowser1",    Placeholder,    "",                   {12, 532, 928, 427}, 0,  Window,     24, false, "Hidden web view"},
        {"button15",       Button,         "Defualt",            {794, 461, 120, 40}, 16, ApplyGreen, 21, true},
        {"numericUpDown1", NumericUpDown,  "",                   {710, 302, 120, 22}, 0,  Window,     20, true,  "Value"},
        {"button14",       Button,         "Object Coordenates", {355, 395, 259, 51}, 15, Highlight,  19, true},
        {"button13",       Button,         "Apply",              {649, 461, 120, 40}, 16, ApplyGreen, 18, true},
        {"button12",       Button,         "Pallets",            {29, 395, 320, 51},  20, Highlight,  16, true},
        {"listBox1",       CharactersList, "",                   {645, 201, 268, 84}, 0,  Window,     14, true,  "Characters list"},
        {"button11",       Button,         "RAM MAP",            {294, 461, 320, 51}, 20, Highlight,  11, true},
        {"button10",       Button,         "ROM MAP",            {29, 461, 259, 51},  20, Highlight,  10, true},
        {"button9",        Button,         "Controls",           {430, 328, 184, 51}, 20, Highlight,  9,  true},
        {"button8",        Button,         "Text",               {29, 328, 184, 51},  20, Highlight,  8,  true},
        {"button7",        Button,         "Sound",              {430, 264, 184, 51}, 20, Highlight,  7,  true},
        {"button6",        Button,         "Physics",            {430, 189, 184, 51}, 20, Highlight,  6,  true},
        {"button5",        Button,         "World",              {228, 264, 184, 51}, 20, Highlight,  5,  true},
        {"button4",        Button,         "Levels",             {29, 264, 184, 51},  20, Highlight,  4,  true},
        {"button3",        Button,         "Items",              {228, 189, 184, 51}, 20, Highlight,  3,  true},
        // Wider than the others of its row.
        {"button1",        Button,         "Characters",         {29, 189, 193, 51},  20, Highlight,  2,  true},
        // The desktop's menu highlight colour, which Qt's palette folds into Highlight.
        {"button2",        Button,         "ASM",                {228, 328, 184, 51}, 20, Highlight,  1,  true},
    });
    // clang-format on
}();

} // namespace

// The other fields of RomWriteOptions keep their defaults, as they do when openRom makes a new
// panel.
MyForm::MyForm(Shell& shell, const Workspace& workspace, QWidget* parent)
    : QWidget(parent), shell_(shell), assetFolder_(workspace.folder),
      dataFolder_(workspace.dataFolder), panel_(RomWriteOptions{.path = workspace.romPath})
{
    InitializeComponent();
}

MyForm::~MyForm() = default;

// The order matters: the widgets must exist before takeControls looks them up, and the member
// pointers must be set before the connections, the tooltips and the history use them. The panel's
// state is shown near the end, when there are widgets to show it.
void MyForm::InitializeComponent()
{
    setObjectName(QStringLiteral("MyForm"));
    setWindowTitle(QStringLiteral("Vornic Editor"));
    setWindowIcon(editorIcon());
    setFont(formFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackColor);
    setPalette(palette);

    QWidget* const firstTabStop = makeControls(*this, kControls);
    takeControls();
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
    // Starting the timer again restarts its quarter of a second, so a burst of resizes leads to
    // one check after the last of them.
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
    new RomTooltips(panel_, listBox1, listBox2, button13, numericUpDown1);
    // Also while a confirmation window, which opens active, is the active window.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // The history is given the ROM's options once, here, so openRom has to hand it the new ones
    // through startAfresh.
    applyHistory_ = new ApplyHistory(panel_.romOptions(), this, button13);
    setAcceptDrops(true);
    auto* openKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(openKey, &QShortcut::activated, this, &MyForm::openRomDialog);

    showPanelState();
    firstTabStop->setFocus(); // "ASM"
}

// The names and types here have to agree with the rows of kControls: numericUpDown1, for instance,
// is a NumericUpDown row there and a ValueBox here. A control renamed or changed in kind must be
// changed in both places.
void MyForm::takeControls()
{
    listBox2 = madeControl<QListWidget>(*this, "listBox2");
    label3 = madeControl<QLabel>(*this, "label3");
    label1 = madeControl<QLabel>(*this, "label1");
    pictureBox3 = madeControl<ZoomPicture>(*this, "pictureBox3");
    pictureBox2 = madeControl<ZoomPicture>(*this, "pictureBox2");
    webBrowser1 = madeControl<QWidget>(*this, "webBrowser1");
    button15 = madeControl<QPushButton>(*this, "button15");
    numericUpDown1 = madeControl<ValueBox>(*this, "numericUpDown1");
    button14 = madeControl<QPushButton>(*this, "button14");
    button13 = madeControl<QPushButton>(*this, "button13");
    button12 = madeControl<QPushButton>(*this, "button12");
    listBox1 = madeControl<QListWidget>(*this, "listBox1");
    button11 = madeControl<QPushButton>(*this, "button11");
    button10 = madeControl<QPushButton>(*this, "button10");
    button9 = madeControl<QPushButton>(*this, "button9");
    button8 = madeControl<QPushButton>(*this, "button8");
    button7 = madeControl<QPushButton>(*this, "button7");
    button6 = madeControl<QPushButton>(*this, "button6");
    button5 = madeControl<QPushButton>(*this, "button5");
    button4 = madeControl<QPushButton>(*this, "button4");
    button3 = madeControl<QPushButton>(*this, "button3");
    button1 = madeControl<QPushButton>(*this, "button1");
    button2 = madeControl<QPushButton>(*this, "button2");
}

// The click changes only the panel; showPanelState then makes the widgets follow. button6_Click
// and the two list handlers work in the same two steps.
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
// Asks for the selection and not for the current row, since a list can have a current row with
// nothing selected. An empty selection gives -1, which the list handlers pass to the panel as it
// is.
int selectedRow(const QListWidget* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A file dialog over the window that deletes itself once closed. Its object name tells the
// window that one is open already, and tests find it by that name.
QFileDialog* fileDialog(QWidget* window, const char* name, const QString& title,
                        const QString& folder, QFileDialog::FileMode mode,
                        const QStringList& filters)
{
    // The dialog is returned unopened, so that the caller can connect its signals first. As it
    // deletes itself on closing, no caller may keep the pointer beyond that.
    auto* dialog = new QFileDialog(window, title, folder);
    dialog->setObjectName(QLatin1String(name));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(mode);
    dialog->setNameFilters(filters);
    return dialog;
}

QStringList romImageFilters()
{
    return {MyForm::tr("ROM images (*.bin *.rom *.sfc *.smc *.md *.gen *.smd *.gba *.nes)"),
            MyForm::tr("All files (*)")};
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

// Only the panel needs telling, as the box shows the value already. Values that showPanelState
// sets do not arrive here, because it blocks the box's signals.
void MyForm::numericUpDown1_ValueChanged(int value)
{
    panel_.setValue(value);
}

void MyForm::button13_Click()
{
    // A number still being typed counts, as it would once the box lost the focus.
    numericUpDown1->interpretText();
    // The lambda limits the life of the wait cursor to the Apply itself, so it is gone before a
    // message or the confirmation window opens.
    const PanelApplyResult result = [this] {
        const WaitCursor waiting;
        return panel_.apply();
    }();
    // This comes before the outcome is looked at and whatever it is, so recordApply has to cope
    // with the changes of a failed Apply too. Without a target entry there is no name to record
    // them under.
    if (const PatchEntry* entry = panel_.applyTarget())
        applyHistory_->recordApply(QString::fromUtf8(entry->itemText), result.changes);
    switch (result.outcome) {
    case ApplyOutcome::NothingToApply:
        break;
    case ApplyOutcome::Applied:
    case ApplyOutcome::AppliedAndConfirmed:
        // Such as an earlier change, cut short by a crash, whose bytes went back first.
        if (!result.message.empty())
            showNotice(this, QString::fromStdString(result.message));
        // Applied and AppliedAndConfirmed share the notice above; only the second goes on to open
        // the confirmation window.
        if (result.outcome == ApplyOutcome::AppliedAndConfirmed)
            openConfirmation();
        break;
    case ApplyOutcome::Failed:
        showError(this, QString::fromStdString(result.message));
        break;
    }
}

// Trouble with the ROM itself comes first and ends the method, so the journal is looked at only
// for a ROM without trouble, and the two notices are not raised together.
void MyForm::tellAboutRom()
{
    const std::string& rom = panel_.romOptions().path;
    if (const std::string trouble = romTrouble(rom); !trouble.empty()) {
        RomTroubleChoices choices;
        choices.openDialog = [this] { openRomDialog(); };
        const QString current = QString::fromStdString(rom);
        // Offers the first recent ROM that is neither the current one nor in trouble itself. With
        // A, B and C in the list, A current and B in trouble, C is offered; when none qualifies,
        // lastRom stays as it was made.
        for (const QString& last : recentRoms()) {
            if (last != current && romTrouble(last.toStdString()).empty()) {
                choices.lastRom = last;
                break;
            }
        }
        // Going through openRom means that the ROM chosen from the notice is looked at by
        // tellAboutRom in its turn.
        choices.openLastRom = [this](const QString& path) { openRom(path); };
        noticeRomTrouble(this, QString::fromStdString(printableName(rom)),
                         QString::fromStdString(trouble), choices);
        return;
    }
    noticeWaitingJournal(this, rom);
}

// The dialog, the recent list, the trouble notice and a drop all lead here. The folder, the panel
// and the history must belong to the new ROM before startPanelAfresh shows anything. dataFolder_
// stays, as it does not depend on the ROM.
void MyForm::openRom(const QString& path)
{
    Workspace workspace = Workspace::forRom(path.toStdString());
    assetFolder_ = workspace.folder;
    // Assigning keeps panel_ the same object, so whatever holds a reference to it sees the new
    // ROM.
    panel_ = PatchPanel(RomWriteOptions{.path = workspace.romPath});
    applyHistory_->startAfresh(panel_.romOptions());
    startPanelAfresh();
    // Remembers the path as the workspace gives it, the same one panel_ holds, since tellAboutRom
    // compares the recent list with the panel's path.
    rememberRom(QString::fromStdString(workspace.romPath));
    tellAboutRom();
}

void MyForm::openRomDialog()
{
    if (findChild<QFileDialog*>(QStringLiteral("openRomDialog")))
        return; // one is open already
    const QString folder =
        QFileInfo(QString::fromStdString(panel_.romOptions().path)).absolutePath();
    QFileDialog* dialog = fileDialog(this, "openRomDialog", tr("Open ROM image"), folder,
                                     QFileDialog::ExistingFile, romImageFilters());
    connect(dialog, &QFileDialog::fileSelected, this, &MyForm::openRom);
    // open() returns at once. The choice arrives later through fileSelected, which a cancelled
    // dialog does not emit, so cancelling leaves the current ROM as it is.
    dialog->open();
}

void MyForm::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("windowMenu"));
    QAction* open = menu.addAction(tr("Open ROM image…"), this, &MyForm::openRomDialog);
    // This action lives only as long as the menu and is here to show the key; the QShortcut made
    // in InitializeComponent answers it the rest of the time.
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // Read at each opening of the menu, so a ROM opened a moment ago is taken into account. The
    // submenu is left out when the list is empty.
    const QStringList recent = recentRoms();
    if (!recent.isEmpty()) {
        QMenu* last = menu.addMenu(tr("Recent ROM images"));
        last->setObjectName(QStringLiteral("recentRomsMenu"));
        for (const QString& rom : recent)
            last->addAction(rom, this, [this, rom] { openRom(rom); });
    }
    menu.addSeparator();
    menu.addAction(tr("Apply patch…"), this, &MyForm::applyPatchDialog);
    menu.addAction(tr("Make a patch…"), this, &MyForm::makePatchDialog);
    menu.addSeparator();
    QAction* undo = menu.addAction(tr("Undo the last Apply"), applyHistory_, &ApplyHistory::undo);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = menu.addAction(tr("Redo the Apply"), applyHistory_, &ApplyHistory::redo);
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    // exec returns only when the menu has closed, which is why the menu can live on the stack.
    menu.exec(event->globalPos());
}

void MyForm::applyPatchDialog()
{
    if (findChild<QFileDialog*>(QStringLiteral("applyPatchDialog")))
        return;
    const QString folder =
        QFileInfo(QString::fromStdString(panel_.romOptions().path)).absolutePath();
    QFileDialog* dialog =
        fileDialog(this, "applyPatchDialog", tr("Apply patch"), folder, QFileDialog::ExistingFiles,
                   {tr("Patches (*.ips *.bps *.ups)"), tr("All files (*)")});
    // Several patches can be chosen at once, hence the plural signal. Qt gives paths with forward
    // slashes; they are turned into the platform's form, as droppedFiles does, so offerPatches
    // gets the same form from both.
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
        QStringList paths;
        for (const QString& file : files)
            paths << QDir::toNativeSeparators(file);
        offerPatches(paths);
    });
    dialog->open();
}

// Works as a chain: the first dialog asks for the original ROM, its answer opens the second, which
// asks for the patch's file name, and only that answer makes the patch. Cancelling either dialog
// ends the chain, as fileSelected is then not emitted.
void MyForm::makePatchDialog()
{
    // Either link of the chain may be the one that is open, so both names are looked for.
    if (findChild<QFileDialog*>(QStringLiteral("originalRomDialog")) ||
        findChild<QFileDialog*>(QStringLiteral("patchFileDialog")))
        return;
    // Copied now and carried through both dialogs by value, so the patch is made from the ROM that
    // was open when the chain began.
    const QString rom = QString::fromStdString(panel_.romOptions().path);
    const QString remembered = rememberedOriginalRom();
    QFileDialog* original =
        fileDialog(this, "originalRomDialog", tr("Make a patch: the original ROM image"),
                   QFileInfo(remembered.isEmpty() ? rom : remembered).absolutePath(),
                   QFileDialog::ExistingFile, romImageFilters());
    if (!remembered.isEmpty())
        original->selectFile(remembered);
    connect(original, &QFileDialog::fileSelected, this, [this, rom](const QString& chosen) {
        const QString originalPath = QDir::toNativeSeparators(chosen);
        // Kept as soon as it is chosen, even if the save dialog is then cancelled, so the next
        // patch starts from it.
        rememberOriginalRom(originalPath);
        const QFileInfo romFile(rom);
        QFileDialog* save = fileDialog(this, "patchFileDialog", tr("Make a patch: save it as"),
                                       romFile.absolutePath(), QFileDialog::AnyFile,
                                       {tr("IPS patch (*.ips)"), tr("BPS patch (*.bps)")});
        save->setAcceptMode(QFileDialog::AcceptSave);
        save->setDefaultSuffix(QStringLiteral("ips"));
        // completeBaseName drops only the last suffix: game.v2.sfc is offered as game.v2.ips.
        save->selectFile(romFile.completeBaseName() + QStringLiteral(".ips"));
        // The default suffix, added to a name typed without one, has to follow the chosen format.
        // The filter's text decides: "BPS patch (*.bps)" contains "bps" and gives bps, anything
        // else gives ips. The test is case-sensitive and relies on the pattern in brackets, which
        // a translation must keep.
        connect(save, &QFileDialog::filterSelected, save, [save](const QString& filter) {
            save->setDefaultSuffix(filter.contains(QLatin1String("bps")) ? QStringLiteral("bps")
                                                                         : QStringLiteral("ips"));
        });
        connect(save, &QFileDialog::fileSelected, this,
                [this, originalPath, rom](const QString& name) {
                    // The progress dialog ends with this lambda, before the result is told.
                    // Capturing by reference is enough, as the lambda runs on the spot.
                    const PatchMade made = [&] {
                        ChangeProgressDialog progress(this);
                        return makePatch(originalPath.toStdString(), rom.toStdString(),
                                         QDir::toNativeSeparators(name).toStdString(), &progress);
                    }();
                    if (made.outcome.failed())
                        showError(this, QString::fromStdString(made.outcome.error));
                    else
                        showNotice(this, QString::fromStdString(made.said));
                });
        save->open();
    });
    original->open();
}

// Checks the patches against the ROM and shows the answer. Nothing is applied from here directly:
// applyPatches runs only from the Apply button, which the box gets only when the check says that
// the patches fit.
void MyForm::offerPatches(const QStringList& paths)
{
    std::vector<std::string> patches;
    for (const QString& path : paths)
        patches.push_back(path.toStdString());
    const PatchCheck check = [&] {
        ChangeProgressDialog progress(this);
        return checkPatches(panel_.romOptions().path, patches, &progress);
    }();
    auto* box = new QMessageBox(check.fits ? QMessageBox::Question : QMessageBox::Warning,
                                tr("Vornic Editor"), check.text, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("patchMessage"));
    // The text names files, and a name may look like markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (check.fits) {
        QPushButton* apply = box->addButton(tr("Apply"), QMessageBox::AcceptRole);
        apply->setObjectName(QStringLiteral("applyPatch"));
        QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cancelPatch"));
        // With Cancel as the default, a stray Enter does not change the ROM.
        box->setDefaultButton(cancel);
        // The list is captured by value, because the box is still open after this method has
        // returned.
        connect(apply, &QPushButton::clicked, this, [this, paths] { applyPatches(paths); });
    } else {
        box->addButton(QMessageBox::Ok);
    }
    showCommandsOf(*box);
    box->open();
}

// Lands the patches in one call and in the order given, so that together they become one entry of
// the history, named for instance "a.ips and b.ips". On failure the error comes first, any notices
// follow it in the same message, and the history is left alone.
void MyForm::applyPatches(const QStringList& paths)
{
    std::vector<std::string> patches;
    QStringList names;
    for (const QString& path : paths) {
        patches.push_back(path.toStdString());
        names << QFileInfo(path).fileName();
    }
    const PatchLanding landing = [&] {
        ChangeProgressDialog progress(this);
        return landPatches(panel_.romOptions().path, patches, &progress);
    }();
    QStringList notices;
    for (const std::string& notice : landing.outcome.notices)
        notices << QString::fromStdString(notice);
    if (landing.outcome.failed()) {
        notices.prepend(QString::fromStdString(landing.outcome.error));
        showError(this, notices.join('\n'));
        return;
    }
    const QString what = names.join(tr(" and "));
    applyHistory_->recordApply(what, landing.changes);
    // The sum runs over the changes of all the patches: two changes of 3 and 5 bytes count as 8.
    std::size_t bytes = 0;
    for (const RomChange& change : landing.changes)
        bytes += std::size_t(change.byteCount);
    applyHistory_->tell(tr("Applied %1: %2 written")
                            .arg(what, QString::fromStdString(plural(bytes, "byte", "bytes"))));
    // A success may carry notices too; they are shown in one message, a line for each.
    if (!notices.isEmpty())
        showNotice(this, notices.join('\n'));
}

namespace
{
// The local files a drag carries, or none when it carries anything else.
QStringList droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // One foreign address empties the whole list: two local files and a web link give none, so
        // the drag is not accepted in part.
        if (!url.isLocalFile())
            return {};
        files << QDir::toNativeSeparators(url.toLocalFile());
    }
    return files;
}
} // namespace

// Qt delivers a drop only where the drag was accepted, so leaving the event alone here is what
// turns other content away.
void MyForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MyForm::dropEvent(QDropEvent* event)
{
    // The paths are copied out now, since the event's data must not be used after this method
    // returns, and that is when takeDroppedFiles runs.
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // Once the drop is over: the source waits for it to end.
    QTimer::singleShot(0, this, [this, files] { takeDroppedFiles(files); });
}

// Decides by what was dropped. A folder among the paths refuses the whole drop; patches alone go
// to offerPatches; a single file that is no patch is opened as a ROM. Any other mixture is
// refused: hack.ips dropped with game.sfc gives an error that names game.sfc.
void MyForm::takeDroppedFiles(const QStringList& paths)
{
    QStringList notPatches;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir()) {
            showError(this,
                      tr("Cannot open %1:\nIt is a folder, not a ROM image or a patch.").arg(path));
            return;
        }
        if (!looksLikePatch(path.toStdString()))
            notPatches << path;
    }
    // An empty list would pass for "all patches" here; dropEvent returns early on one, so it does
    // not get this far.
    if (notPatches.isEmpty()) {
        offerPatches(paths);
        return;
    }
    if (paths.size() == 1) {
        openRom(paths.first());
        return;
    }
    showError(this, tr("Drop one ROM image to open it, or patches to apply them; these are no "
                       "patches:\n%1")
                        .arg(notPatches.join('\n')));
}

// Expects panel_ to be the new ROM's panel already, as openRom arranges.
void MyForm::startPanelAfresh()
{
    for (QListWidget* list : {listBox1, listBox2}) {
        // Unblocked, clearing a selection would run the list's handler, which would report row -1
        // to the new panel.
        const QSignalBlocker quiet(list);
        list->clearSelection();
        // The current row is separate from the selection; left alone, it would keep the keyboard's
        // place at the old entry.
        list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        list->scrollToTop();
    }
    showPanelState();
    // These two steps follow showPanelState because it may load a picture itself and would replace
    // the first one. With the path cleared, the next entry's picture is loaded even if it is the
    // one shown before.
    shownPicturePath_.clear();
    pictureBox2->load(kFirstPreviewPicture, "gif");
}

void MyForm::button10_Click()
{
    openDocument(kRomMapDocument);
}

void MyForm::button11_Click()
{
    openDocument(kRamMapDocument);
}

// Copies the panel's state to the widgets and never the other way. The caption and the picture are
// touched only when they differ from what is shown, so it can be called after any change to the
// panel.
void MyForm::showPanelState()
{
    const PanelState& state = panel_.state();
    listBox1->setVisible(state.charactersVisible);
    listBox2->setVisible(state.physicsVisible);
    {
        // Both calls below can emit valueChanged, whose handler would write the value back into
        // the panel. A box at 200 given the range 0 to 99, for example, would first report 99.
        const QSignalBlocker quiet(numericUpDown1);
        // The range must come before the value, which the box clamps to it: with an old range of 0
        // to 9, a new value of 50 would be cut to 9.
        numericUpDown1->setRange(state.minimum, state.maximum);
        numericUpDown1->setValue(static_cast<int>(state.value));
    }
    const QString caption = QString::fromStdString(state.caption);
    if (label3->text() != caption) {
        label3->setText(caption);
        label3->setAccessibleName(caption);
        // The table gives this label a place but no size, so it has to grow or shrink with its
        // text.
        label3->adjustSize();
    }
    if (state.picturePath != shownPicturePath_)
        showPreviewPicture(state.picturePath);
}

// The path is noted before the load and kept when the load fails, so a missing picture is tried
// once and not again at each showPanelState while the entry stays the same.
void MyForm::showPreviewPicture(const std::string& picturePath)
{
    shownPicturePath_ = picturePath;
    if (!pictureBox2->load(findAssetPath(picturePath, assetFolder_, dataFolder_)))
        pictureBox2->load(kErrorPicture, "png");
}

void MyForm::openDocument(std::string_view relativePath)
{
    const QString path = findAssetPath(relativePath, assetFolder_, dataFolder_);
    // findAssetPath hands back a path even when no file is there, so that the message can name it;
    // the check has to be made here, before the shell is asked.
    if (!QFileInfo(path).isFile()) {
        QString text = tr("Cannot open %1:\nThere is no such document.").arg(path);
        // The second sentence makes sense only when a data folder is set; it names the place of
        // the copy there.
        if (!dataFolder_.isEmpty())
            text += '\n' + tr("The editor's own copy, %1, is missing too.")
                               .arg(resolveAssetPath(relativePath, QDir(dataFolder_)));
        showError(this, text);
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
    // With no parent to delete it, the window has to free itself when it closes.
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // Qt quits once the last window with this attribute has closed; without this line an open
    // confirmation would keep the program running after the main window is gone.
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
    // Reaching the right size starts no new check, so a request that was granted does not set off
    // another round.
    if (event->size() != kClientSize)
        checkSizeSoon();
    // The whole picture stretches: what was painted at the old size would show a seam.
    update();
}

void MyForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A move that comes with a resize (a drag of the left edge) arrives after the resize, at
    // the new size, while the size check waits: only a move at the window's own size counts.
    const bool ownSize =
        size() == kClientSize && !sizeCheck_.isActive() &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    // ownPlace_ is the last place the window had at its own size, and restoreSizeUnlessMaximised
    // moves it back there. Moves before the window is shown do not count.
    if (ownSize && isVisible())
        ownPlace_ = positionOnScreen(*this);
}

void MyForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a return from the minimised
    // state; the frame settings are applied only when the program itself shows the window.
    if (!event->spontaneous())
        applyFrameSettings(*this);
}

// A check that finds the window maximised ends without starting another. When the window leaves
// that state while its size is still foreign, this starts the checks again.
void MyForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && size() != kClientSize)
        checkSizeSoon();
}

// Each call grants the full count again. Forty repeats at 250 ms keep asking for about ten seconds
// after the last resize.
void MyForm::checkSizeSoon()
{
    sizeChecksLeft_ = kSizeChecks;
    sizeCheck_.start();
}

void MyForm::restoreSizeUnlessMaximised()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    // Until a place has been recorded, any place will do and only the size is asked back.
    const bool placeKept = !ownPlace_ || positionOnScreen(*this) == *ownPlace_;
    if (sizeOnScreen(*this) == kClientSize && placeKept) {
        sizeChecksLeft_ = 0;
        return;
    }
    // Dragging the left edge changes both place and size: a window at x 100 widened by 30 sits at
    // x 70, and the size alone would leave it there. With a recorded place both are asked for
    // together.
    if (ownPlace_)
        requestGeometry(*this, *ownPlace_, kClientSize);
    else
        requestSize(*this, kClientSize);
    // A window manager in the middle of the user's drag ignores the request until the mouse
    // button goes up: ask again a while longer, then leave a window manager that insists on
    // another size (a tiling one) alone.
    if (sizeChecksLeft_ > 0) {
        --sizeChecksLeft_;
        sizeCheck_.start();
    }
}

void MyForm::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Asked for at the window's present size, so a maximised window gets the picture stretched
    // over all of it, and at the screen's pixel ratio.
    const QImage& background = background_.at(size(), devicePixelRatioF());
    if (background.isNull())
        painter.fillRect(event->rect(), kBackColor);
    else
        painter.drawImage(0, 0, background); // clipped to the region to repaint
}

} // namespace VornicEditor
