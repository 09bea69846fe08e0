// Runs one test program on a desktop of its own: a virtual X display (Xvfb) with a real window
// manager on it, both started for this run and stopped after it, so that tests of what a
// window manager does with the editor's windows need no display and no desktop of the machine.
//
//   with_window_manager WINDOW-MANAGER TEST-PROGRAM [ARGUMENTS...]
//
// The test runs with DISPLAY set, QT_QPA_PLATFORM=xcb and VORNIC_WINDOW_MANAGER naming the
// window manager; its exit status is this program's. A window manager or Xvfb that is missing
// or does not come up fails the run: such a test never passes by being skipped.
#include "tests/support/virtual_display.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace VornicTest;

namespace
{

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 30s;

// A window manager announces itself through _NET_SUPPORTING_WM_CHECK on the root window once
// it manages the screen.
bool windowManagerRuns(const std::string& display)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool runs = false;
    if (!xcb_connection_has_error(connection)) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            runs = property && xcb_get_property_value_length(property) == 4;
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return runs;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: with_window_manager WINDOW-MANAGER TEST-PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string windowManager = argv[1];

    pid_t xvfb = 0;
    const std::string display = startVirtualDisplay(xvfb);

    // A private runtime folder, as a desktop session has: Qt warns without one.
    const std::filesystem::path runtime =
        std::filesystem::temp_directory_path() / ("vornic-desktop-" + std::to_string(getpid()));
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);

    const pid_t manager = startProcess({windowManager});
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!windowManagerRuns(display)) {
        if (processExited(manager)) {
            stopProcess(xvfb);
            failRun(windowManager + " ended before it managed the display (is it installed?)");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            stopProcess(manager);
            stopProcess(xvfb);
            failRun(windowManager + " did not take over the display in time");
        }
        std::this_thread::sleep_for(100ms);
    }

    // Qt's keyboard code (libxkbcommon-x11) copies X atom names with strndup at their exact
    // length; they are not NUL-terminated, which is allowed, but AddressSanitizer's strict
    // string checks take it for an overrun. Everything else stays as checked as it was.
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        setenv("ASAN_OPTIONS", (std::string(asan) + ":strict_string_checks=0").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("VORNIC_WINDOW_MANAGER", windowManager.c_str(), 1);
    std::vector<std::string> test(argv + 2, argv + argc);
    const pid_t child = startProcess(test);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    stopProcess(manager);
    stopProcess(xvfb);
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    std::fprintf(stderr, "with_window_manager: the test ended by signal %d\n", WTERMSIG(status));
    return 1;
}
