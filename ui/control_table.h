// How a window describes its controls: one constant table, a row per control, in the order the
// controls are added to the window, front first. makeControls creates the controls from it,
// stacks them in that order and chains the Tab key's order from their tab indexes, so each
// control's name, place, look and tab index stand in one row and nowhere else. The window then
// takes the controls its code needs by their object names, which are also the names its
// handlers (button13_Click) and the tests know them by.
#pragma once

#include <QWidget>

#include <span>

namespace VornicEditor
{

enum class ControlKind {
    Button,         // a push button showing its text
    Label,          // a label showing its text
    LinkLabel,      // a label whose whole text is one link
    CharactersList, // a list box with the Characters entries' item texts, in catalogue order
    PhysicsList,    // the same with the Physics entries
    NumericUpDown,  // the patch value, from 0 to kLargestPatchValue, in steps of 1
    PictureBox,     // the window's picture stored under the control's name, zoomed: the row
                    // "pictureBox3" of MyForm shows ":/MyForm/pictureBox3.Image"
    Placeholder,    // keeps a control's name, place and tab index; hidden, shows and loads nothing
};

// The colour a control sets for itself; every other colour is the window's. A button with a text
// colour of its own keeps the desktop's face where the text reads on it, and takes a light one
// where it would not (a dark desktop palette).
enum class ControlColour {
    Window,     // none of its own: the window's colours
    Highlight,  // text in the desktop's highlight colour
    ApplyGreen, // text in RGB (0, 192, 0)
    LightCyan,  // text in RGB (224, 255, 255)
    WhiteBack,  // black text on white, as a light desktop palette shows it under any palette
};

// A width of 0: the control is as large as its text needs, and only its location is given.
struct ControlPlace {
    int x;
    int y;
    int width = 0;
    int height = 0;
};

struct ControlRow {
    const char* name; // the object name
    ControlKind kind;
    const char* text; // what a button or label shows

    ControlPlace place;
    int points; // font size in points; 0: the window's font
    ControlColour colour;
    int tabIndex; // the Tab key visits the tab stops in ascending tab index
    bool tabStop; // a control that is no tab stop takes no focus at all
    // What a screen reader calls a control that shows no text of its own, translated in the
    // window's context; nullptr: the control's text.
    const char* spokenName = nullptr;
};

// Creates the controls of rows as children of window, which has its object name, font and
// palette already. Returns the tab stop with the lowest tab index, where the focus starts.
QWidget* makeControls(QWidget& window, std::span<const ControlRow> rows);

// The control of that name that makeControls made on window. A name that no row has, or a type
// its kind does not make, is a fault of the window's code: it stops the program at once.
template <typename T> T* madeControl(QWidget& window, const char* name)
{
    T* control = window.findChild<T*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!control)
        qFatal("%s has no control %s of that type", qPrintable(window.objectName()), name);
    return control;
}

} // namespace VornicEditor
