#include "ui/window_frame.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <optional>
#include <vector>

#ifdef VORNIC_X11
#include <QByteArray>
#include <QGuiApplication>
#include <QVariant>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#endif

namespace VornicEditor
{
namespace
{

// Which of the two frames a window asked for, remembered on the window itself.
constexpr const char* kFrameProperty = "vornicFrame";
enum class Frame { FixedSingle = 1, FixedTool = 2 };

#ifdef VORNIC_X11

// The fields of _MOTIF_WM_HINTS that matter here.
constexpr std::uint32_t kMotifFunctions = 1u << 0;   // flag: the functions field is valid
constexpr std::uint32_t kMotifDecorations = 1u << 1; // flag: the decorations field is valid
constexpr std::uint32_t kMotifFunctionResize = 1u << 1;
constexpr std::uint32_t kMotifDecorationResizeHandles = 1u << 2;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Takes away from the hints Qt wrote for the window: the resize handles always, and the resize
// function where asked.
void dropFromMotifHints(xcb_connection_t* connection, xcb_window_t window, bool resizeFunction)
{
    const xcb_atom_t hintsAtom = internAtom(connection, "_MOTIF_WM_HINTS");
    if (hintsAtom == XCB_ATOM_NONE)
        return;
    // flags, functions, decorations, input mode, status
    std::array<std::uint32_t, 5> hints{kMotifFunctions | kMotifDecorations, 0, 0, 0, 0};
    const auto cookie = xcb_get_property(connection, 0, window, hintsAtom, hintsAtom, 0, 5);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 20)
            std::copy_n(static_cast<const std::uint32_t*>(xcb_get_property_value(reply)), 5,
                        hints.begin());
        std::free(reply);
    }
    // Decorations of 1 stand for "all of them", which would bring the handles back.
    if (!(hints[0] & kMotifDecorations) || hints[2] == 1)
        return;
    hints[2] &= ~kMotifDecorationResizeHandles;
    if (resizeFunction && (hints[0] & kMotifFunctions) && hints[1] != 1)
        hints[1] &= ~kMotifFunctionResize;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, hintsAtom, hintsAtom, 32, 5,
                        hints.data());
}

void setWindowType(xcb_connection_t* connection, xcb_window_t window, const char* typeName)
{
    const xcb_atom_t typeAtom = internAtom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t type = internAtom(connection, typeName);
    if (typeAtom == XCB_ATOM_NONE || type == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, typeAtom, XCB_ATOM_ATOM, 32, 1,
                        &type);
}

// The name the running window manager gives itself, as it says on its check window.
QByteArray windowManagerName(xcb_connection_t* connection, xcb_window_t anyWindow)
{
    const auto root = [&] {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, anyWindow), nullptr);
        const xcb_window_t found = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
        std::free(tree);
        return found;
    }();
    const auto read = [&](xcb_window_t window, const char* name, xcb_atom_t type) {
        QByteArray value;
        const auto cookie =
            xcb_get_property(connection, 0, window, internAtom(connection, name), type, 0, 64);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
            std::free(reply);
        }
        return value;
    };
    const QByteArray check = read(root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (check.size() != 4)
        return {};
    xcb_window_t checkWindow = 0;
    std::memcpy(&checkWindow, check.constData(), 4);
    return read(checkWindow, "_NET_WM_NAME", internAtom(connection, "UTF8_STRING"));
}

// Puts the window in a window group of its own. A window manager keeps a utility window above
// the windows of its group (as if it were transient for each), and Qt puts every window of the
// program in one group; alone in its group, the window is owned by none.
void makeOwnWindowGroup(xcb_connection_t* connection, xcb_window_t window)
{
    constexpr std::uint32_t kWindowGroupHint = 1u << 6;
    constexpr std::size_t kFields =
        9; // flags, input, state, icon pixmap, window, x, y, mask, group
    std::array<std::uint32_t, kFields> hints{};
    const auto cookie =
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kFields);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        const auto length = std::size_t(xcb_get_property_value_length(reply)) / 4;
        if (reply->format == 32)
            std::copy_n(static_cast<const std::uint32_t*>(xcb_get_property_value(reply)),
                        std::min(length, kFields), hints.begin());
        std::free(reply);
    }
    hints[0] |= kWindowGroupHint;
    hints[8] = window;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS,
                        XCB_ATOM_WM_HINTS, 32, kFields, hints.data());
}

#endif

} // namespace

void setFixedSingleFrame(QWidget& window)
{
    window.setProperty(kFrameProperty, int(Frame::FixedSingle));
    window.setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    window.setWindowFlag(Qt::WindowMaximizeButtonHint, true);
}

void setFixedToolFrame(QWidget& window)
{
    window.setProperty(kFrameProperty, int(Frame::FixedTool));
#ifdef Q_OS_WIN
    // The tool-window frame; without a parent, Windows keeps it in front of nothing.
    window.setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
#else
    // Not Qt::Tool. On X11 Qt makes such a window transient for the program's leader window,
    // and metacity then keeps it in front of the main window (openbox does not); on macOS it
    // would be a panel floating above every other window. A plain window with only a close
    // button, given the tool frame's type and a window group of its own on X11 (see
    // applyFrameSettings), stays behind when the main window is clicked.
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
#endif
}

#ifdef VORNIC_X11
namespace
{

// The connection and the native window, once the window has one on an X server.
std::pair<xcb_connection_t*, xcb_window_t> x11Window(QWidget& window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window.windowHandle() ||
        !window.testAttribute(Qt::WA_WState_Created))
        return {nullptr, XCB_WINDOW_NONE};
    return {x11->connection(), xcb_window_t(window.windowHandle()->winId())};
}

} // namespace
#endif

QSize sizeOnScreen(QWidget& window)
{
#ifdef VORNIC_X11
    const auto [connection, native] = x11Window(window);
    if (connection) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, native), nullptr);
        if (geometry) {
            const qreal ratio = window.windowHandle()->devicePixelRatio();
            const QSize size = (QSizeF(geometry->width, geometry->height) / ratio).toSize();
            std::free(geometry);
            return size;
        }
    }
#endif
    return window.size();
}

QPoint positionOnScreen(QWidget& window)
{
#ifdef VORNIC_X11
    const auto [connection, native] = x11Window(window);
    if (connection) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, native, root, 0, 0), nullptr);
        if (place) {
            const qreal ratio = window.windowHandle()->devicePixelRatio();
            const QPoint inside = (QPointF(place->dst_x, place->dst_y) / ratio).toPoint();
            std::free(place);
            return inside;
        }
    }
#endif
    return window.geometry().topLeft();
}

namespace
{

#ifdef VORNIC_X11
// Where a request must place the window for its inside to stand at inside, in pixels. Qt
// names the window's gravity in its size hints: with static gravity the request places the
// inside itself; with the default north-west gravity it places the frame's corner, which lies
// the frame's left and top widths (_NET_FRAME_EXTENTS) further out.
QPoint requestedCorner(xcb_connection_t* connection, xcb_window_t window, QPoint inside)
{
    constexpr std::uint32_t kGravityGiven = 1u << 9;
    constexpr std::uint32_t kStaticGravity = 10;
    bool staticGravity = false;
    auto cookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_NORMAL_HINTS,
                                   XCB_ATOM_WM_SIZE_HINTS, 0, 18);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 18 * 4) {
            const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            staticGravity = (hints[0] & kGravityGiven) && hints[17] == kStaticGravity;
        }
        std::free(reply);
    }
    if (staticGravity)
        return inside;
    const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
    cookie = xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
            const auto* widths = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            inside -= QPoint(int(widths[0]), int(widths[2])); // left, right, top, bottom
        }
        std::free(reply);
    }
    return inside;
}
#endif

// Qt asks only when its idea of the window differs, which after an ignored request it does
// not: the request goes to the X server directly, as Qt's own would. With inside, the window
// is also placed so that its inside stands there.
void configureOnServer(QWidget& window, std::optional<QPoint> inside, QSize size)
{
#ifdef VORNIC_X11
    const auto [connection, native] = x11Window(window);
    if (!connection)
        return;
    const qreal ratio = window.windowHandle()->devicePixelRatio();
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    std::vector<std::uint32_t> values;
    std::uint16_t mask = XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    if (inside) {
        const QPoint corner =
            requestedCorner(connection, native, (QPointF(*inside) * ratio).toPoint());
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        values = {std::uint32_t(corner.x()), std::uint32_t(corner.y())};
    }
    values.push_back(std::uint32_t(pixels.width()));
    values.push_back(std::uint32_t(pixels.height()));
    xcb_configure_window(connection, native, mask, values.data());
    xcb_flush(connection);
#else
    (void)window;
    (void)inside;
    (void)size;
#endif
}

} // namespace

void requestSize(QWidget& window, QSize size)
{
    window.resize(size);
    configureOnServer(window, std::nullopt, size);
}

void requestGeometry(QWidget& window, QPoint inside, QSize size)
{
    // Not through move(): Qt would then name the frame's corner as the window's place, and
    // its idea of the frame may lag the window manager's. Qt learns the place from the answer.
    window.resize(size);
    configureOnServer(window, inside, size);
}

void applyFrameSettings(QWidget& window)
{
#ifdef VORNIC_X11
    // Off screen, or on Wayland, there is no X server to tell.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window.windowHandle())
        return;
    const auto native = xcb_window_t(window.windowHandle()->winId());
    switch (Frame(window.property(kFrameProperty).toInt())) {
    case Frame::FixedSingle:
        // The resize function stays: without it a window manager offers no maximise.
        dropFromMotifHints(connection, native, false);
        break;
    case Frame::FixedTool:
        dropFromMotifHints(connection, native, true);
        // A utility window's frame: small caption, only a close button. Openbox offers
        // minimise (and draws maximise) for every window but menus and toolbars, whatever the
        // hints say; a torn-off toolbar is what a tool window is, and openbox frames one with
        // just a close button. Other window managers draw no frame at all for a toolbar.
        setWindowType(connection, native,
                      windowManagerName(connection, native) == "Openbox"
                          ? "_NET_WM_WINDOW_TYPE_TOOLBAR"
                          : "_NET_WM_WINDOW_TYPE_UTILITY");
        makeOwnWindowGroup(connection, native);
        break;
    }
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

} // namespace VornicEditor
