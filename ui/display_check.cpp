#include "ui/display_check.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#ifdef VORNIC_X11
#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace VornicEditor
{
namespace
{

#ifdef VORNIC_X11

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A connection opened and closed again: the X server answers, or the display is missing.
bool x11Reachable(const std::string& display)
{
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

// The compositor's socket takes connections, found as the Wayland client library finds it.
bool waylandReachable()
{
    if (!environment("WAYLAND_SOCKET").empty())
        return true; // handed over already connected
    std::string name = environment("WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    std::string path = name;
    if (name.front() != '/') {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + '/' + name;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool reachable =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return reachable;
}

// Why the X display could not be opened.
std::string x11Reason(const std::string& display)
{
    return display.empty() ? "DISPLAY is not set" : "the X display " + display + " does not answer";
}

#endif

} // namespace

std::string missingDisplay(const DisplayChoice& choice)
{
#ifdef VORNIC_X11
    // QT_QPA_PLATFORM or -platform names the platform, or a list of them tried in turn
    // ("wayland;xcb"); options follow a colon. Without either Qt starts on X11 or on Wayland,
    // as the session is.
    const std::string platforms = choice.platform.value_or(environment("QT_QPA_PLATFORM"));
    const std::string display = choice.x11Display.value_or(environment("DISPLAY"));
    bool x11 = platforms.empty(), wayland = platforms.empty();
    for (std::size_t start = 0; start < platforms.size();) {
        const std::size_t end = std::min(platforms.find(';', start), platforms.size());
        const std::string_view entry = std::string_view(platforms).substr(start, end - start);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name == "xcb")
            x11 = true;
        else if (name.starts_with("wayland"))
            wayland = true;
        else if (!name.empty())
            return {}; // offscreen, a frame buffer, VNC...: Qt checks those itself
        start = end + 1;
    }
    if ((x11 && x11Reachable(display)) || (wayland && waylandReachable()))
        return {};
    const std::string noWayland = "no Wayland compositor answers";
    if (x11 && wayland)
        return "no display could be opened (" + x11Reason(display) + ", and " + noWayland + ")";
    return "no display could be opened (" + (x11 ? x11Reason(display) : noWayland) + ")";
#else
    (void)choice;
    return {};
#endif
}

namespace
{

// Whether this program is the one a build left in its build folder (which holds CMake's cache
// one level up), where `make run` is at hand; an installed one is not.
bool startedFromBuildFolder()
{
#ifdef VORNIC_X11
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed)
        return false;
    return std::filesystem::exists(program.parent_path().parent_path() / "CMakeCache.txt", failed);
#else
    return false;
#endif
}

} // namespace

bool ensureDisplay(const DisplayChoice& choice)
{
    const std::string missing = missingDisplay(choice);
    if (missing.empty())
        return true;
    const QString line =
        (startedFromBuildFolder()
             ? QCoreApplication::translate("VornicEditor", "vornic-editor: %1; `make run` in the "
                                                           "source folder starts the editor on a "
                                                           "virtual display of its own.")
             : QCoreApplication::translate("VornicEditor",
                                           "vornic-editor: %1; start it from a desktop session, "
                                           "or name the display to open with -display or "
                                           "DISPLAY."))
            .arg(QString::fromStdString(missing));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return false;
}

} // namespace VornicEditor
