// The editor's main window. It holds no logic of its own: each control event calls one
// operation of the PatchPanel, and the window then shows the panel's state in its controls.
// Apply's outcome decides between nothing, an error message and a confirmation window.
//
// Beyond its controls the window has a context menu on its background (right click or the
// Menu key) and Ctrl+O: another ROM image opened from a file dialog, or one of those opened
// last, takes the place of the one it started on, with the list, the tooltips and undo
// started afresh.
#pragma once

#include "patch/patch_panel.h"
#include "ui/background_picture.h"
#include "ui/shell.h"
#include "ui/workspace.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QListWidget;
class QPushButton;

namespace VornicEditor
{

class ApplyHistory;
class ValueBox;
class ZoomPicture;

class MyForm final : public QWidget
{
    Q_OBJECT

public:
    // Applies go to workspace's ROM; pictures and documents are looked up in its folder.
    explicit MyForm(Shell& shell = desktopShell(), const Workspace& workspace = {},
                    QWidget* parent = nullptr);
    ~MyForm() override;

    // Tells what stands in the way of working on the ROM, as the window starts and whenever
    // another ROM is opened: a file that cannot be worked on, or a journal waiting beside it.
    void tellAboutRom();

    // Works on the ROM image at path from now on, as if the editor had been started on it.
    void openRom(const QString& path);
    // "Open ROM image…": a file dialog, object name "openRomDialog", that does not block.
    void openRomDialog();
    // "Apply patch…": a file dialog, "applyPatchDialog", for one patch or several.
    void applyPatchDialog();
    // "Make a patch…": asks for the original ROM image ("originalRomDialog", the last one
    // chosen first) and the patch's name ("patchFileDialog"), then writes it and says what.
    void makePatchDialog();
    // The notice of patches checked against the ROM ("patchMessage"): what they write and
    // whether they fit, with "Apply" ("applyPatch") and "Cancel" where nothing refused them.
    void offerPatches(const QStringList& paths);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A ROM image dropped on the window opens; patches dropped on it are offered.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void InitializeComponent();
    // Points the members below at the controls made from the window's table.
    void takeControls();

    void button1_Click();
    void button6_Click();
    void listBox1_SelectedIndexChanged();
    void listBox2_SelectedIndexChanged();
    void numericUpDown1_ValueChanged(int value);
    void button13_Click();
    void button10_Click();
    void button11_Click();

    // Shows the panel's state in the controls.
    void showPanelState();
    void showPreviewPicture(const std::string& picturePath);
    void openDocument(std::string_view relativePath);
    void openConfirmation();
    // Brings the window back to its own size, and to where it stood at that size, unless it is
    // maximised, full screen or minimised.
    void restoreSizeUnlessMaximised();
    void checkSizeSoon();
    // The list, the value box, the caption and the preview picture as the window starts.
    void startPanelAfresh();
    void applyPatches(const QStringList& paths);
    void takeDroppedFiles(const QStringList& paths);

    Shell& shell_;
    QDir assetFolder_;
    QString dataFolder_; // where pictures and documents missing from assetFolder_ come from
    PatchPanel panel_;
    ApplyHistory* applyHistory_ = nullptr; // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y
    std::string shownPicturePath_;
    BackgroundPicture background_;
    QTimer sizeCheck_; // after a resize, once the window manager has said why
    int sizeChecksLeft_ = 0;
    // Where the window's inside last stood at its own size, not maximised: a drag of the left
    // or top edge moves the window as it resizes it, and taking the size back moves it back.
    std::optional<QPoint> ownPlace_;

    QListWidget* listBox2 = nullptr;
    QLabel* label3 = nullptr;
    QLabel* label1 = nullptr;
    ZoomPicture* pictureBox3 = nullptr;
    ZoomPicture* pictureBox2 = nullptr;
    QWidget* webBrowser1 = nullptr;
    QPushButton* button15 = nullptr;
    ValueBox* numericUpDown1 = nullptr;
    QPushButton* button14 = nullptr;
    QPushButton* button13 = nullptr;
    QPushButton* button12 = nullptr;
    QListWidget* listBox1 = nullptr;
    QPushButton* button11 = nullptr;
    QPushButton* button10 = nullptr;
    QPushButton* button9 = nullptr;
    QPushButton* button8 = nullptr;
    QPushButton* button7 = nullptr;
    QPushButton* button6 = nullptr;
    QPushButton* button5 = nullptr;
    QPushButton* button4 = nullptr;
    QPushButton* button3 = nullptr;
    QPushButton* button1 = nullptr;
    QPushButton* button2 = nullptr;
};

} // namespace VornicEditor
