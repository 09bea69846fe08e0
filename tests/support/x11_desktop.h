// What the window manager made of a window, read from the X server the way a pager or a task
// bar reads it, and requests sent to the window manager the way those send them. For the tests
// that run under with_window_manager.
#pragma once

#include <QGuiApplication>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace VornicTest
{

inline xcb_connection_t* x11()
{
    auto* native = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!native)
        qFatal("this test needs an X11 display (run it through with_window_manager)");
    return native->connection();
}

inline xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(x11())).data->root;
}

inline xcb_window_t nativeWindow(QWidget& window)
{
    return xcb_window_t(window.windowHandle()->winId());
}

inline xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x11(), xcb_intern_atom(x11(), 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

inline QString atomName(xcb_atom_t value)
{
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(x11(), xcb_get_atom_name(x11(), value), nullptr);
    QString name;
    if (reply)
        name = QString::fromLatin1(xcb_get_atom_name_name(reply),
                                   xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}

// A 32-bit property as a list of numbers (atoms, windows, cardinals); empty when absent.
inline QList<quint32> property32(xcb_window_t window, const char* name)
{
    QList<quint32> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x11(), xcb_get_property(x11(), 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count; ++i)
            values << data[i];
    }
    std::free(reply);
    return values;
}

// An atom list property (_NET_WM_ALLOWED_ACTIONS, _NET_WM_STATE) by the atoms' names.
inline QStringList atomNames(xcb_window_t window, const char* name)
{
    QStringList names;
    for (quint32 value : property32(window, name))
        names << atomName(value);
    return names;
}

// What the window manager offers the user for the window: "MAXIMIZE_HORZ", "CLOSE", ...
inline QStringList allowedActions(QWidget& window)
{
    QStringList actions;
    for (const QString& action : atomNames(nativeWindow(window), "_NET_WM_ALLOWED_ACTIONS"))
        actions << QString(action).remove(QStringLiteral("_NET_WM_ACTION_"));
    return actions;
}

// The windows the window manager manages, bottom to top.
inline QList<quint32> stackingOrder()
{
    return property32(rootWindow(), "_NET_CLIENT_LIST_STACKING");
}

// A request to the window manager about a window, as a pager or task bar sends it.
inline void sendToWindowManager(xcb_window_t window, const char* type, quint32 d0, quint32 d1 = 0,
                                quint32 d2 = 0, quint32 d3 = 0, quint32 d4 = 0)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = d3;
    message.data.data32[4] = d4;
    xcb_send_event(x11(), 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x11());
}

// Maximises both ways (add true) or restores, as a window's maximise button does.
inline void askToMaximise(QWidget& window, bool add)
{
    sendToWindowManager(nativeWindow(window), "_NET_WM_STATE", add ? 1 : 0,
                        atom("_NET_WM_STATE_MAXIMIZED_HORZ"), atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                        2);
}

// Waits until the window manager has handled every request sent to it before this call: it
// handles them in turn, and its answer to this one shows in the window's properties (a state
// a pager reads, set and cleared again; keeping above the others where the window manager keeps
// the first set for the window's type). False if no answer came within timeoutMs.
inline bool windowManagerCaughtUp(QWidget& window, int timeoutMs)
{
    const auto states = [&] { return atomNames(nativeWindow(window), "_NET_WM_STATE"); };
    const char* flag = states().contains("_NET_WM_STATE_SKIP_PAGER") ? "_NET_WM_STATE_ABOVE"
                                                                     : "_NET_WM_STATE_SKIP_PAGER";
    for (const bool add : {true, false}) {
        sendToWindowManager(nativeWindow(window), "_NET_WM_STATE", add ? 1 : 0, atom(flag), 0, 2);
        if (!QTest::qWaitFor([&] { return states().contains(flag) == add; }, timeoutMs))
            return false;
    }
    return true;
}

// The window's size as the X server has it, whatever Qt takes it to be.
inline QSize serverSize(QWidget& window)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(x11(), xcb_get_geometry(x11(), nativeWindow(window)), nullptr);
    const QSize size = geometry ? QSize(geometry->width, geometry->height) : QSize();
    std::free(geometry);
    return size;
}

// Where the window's inside stands on the screen, as the X server has it.
inline QPoint serverPosition(QWidget& window)
{
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        x11(), xcb_translate_coordinates(x11(), nativeWindow(window), rootWindow(), 0, 0), nullptr);
    const QPoint position = place ? QPoint(place->dst_x, place->dst_y) : QPoint();
    std::free(place);
    return position;
}

// Real input through the X server, as the user gives it: xdotool with its arguments.
inline void xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(tool.waitForFinished(10000), "xdotool did not finish");
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0,
             qPrintable(QStringLiteral("xdotool %1 failed: %2")
                            .arg(arguments.join(' '),
                                 QString::fromLocal8Bit(tool.readAllStandardError()))));
}

inline void realClick(QPoint global)
{
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()),
             "click", "1"});
}

inline void realKey(const QString& key)
{
    xdotool({"key", key});
}

} // namespace VornicTest
