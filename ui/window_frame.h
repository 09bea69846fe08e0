// What the two windows ask of the window manager for their frames. Qt's window flags say most
// of it on every platform; on X11 they cannot say all of it, and the rest goes into the
// window's properties here.
#pragma once

class QPoint;
class QSize;
class QWidget;

namespace VornicEditor
{

// The main window: the window manager offers minimise, maximise and restore, and is asked to
// draw no resize handles (openbox draws its bottom handle all the same). Window managers offer
// maximise only to a window they may resize, so the size hints allow resizing, and the window
// itself goes back to its size when resized while not maximised.
void setFixedSingleFrame(QWidget& window);

// The confirmation window: a tool-window frame with only a close button (the window can still
// be moved), a fixed size, and no owner, so it does not stay in front of the main window.
void setFixedToolFrame(QWidget& window);

// The window's size, in Qt's units, as the window system has it now. Qt takes a size it asked
// for as granted at once; a window manager busy with the user's drag of an edge ignores the
// request, and Qt never learns that the window kept the dragged size. On X11 the X server is
// asked; elsewhere Qt's own idea is all there is.
QSize sizeOnScreen(QWidget& window);

// Where the window's inside stands on the screen, in Qt's units, as the window system has it
// now: the X server is asked, for the same reason as above.
QPoint positionOnScreen(QWidget& window);

// Asks the window manager for the window's size even where Qt takes the window to have it.
void requestSize(QWidget& window, QSize size);

// The same for its size and the place of its inside on the screen together, in one request.
void requestGeometry(QWidget& window, QPoint inside, QSize size);

// The frame settings Qt's flags cannot carry. Call it each time the window is about to be shown
// (from showEvent): the native window exists then and is not yet mapped, which is when window
// managers read these settings.
void applyFrameSettings(QWidget& window);

} // namespace VornicEditor
