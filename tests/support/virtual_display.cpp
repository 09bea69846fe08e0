/*
 * Starts child programs with fork and exec, polls for their end and stops them, and builds the
 * Xvfb start on top of that. The display number comes back through a pipe whose write end only the
 * child keeps. A failure to set up ends the whole process through failRun, so callers get no error
 * value to check.
 */
#include "tests/support/virtual_display.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VornicTest
{

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 30s;

[[noreturn]] void failRun(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

pid_t startProcess(const std::vector<std::string>& command, int keepFd)
{
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
        failRun("cannot fork: " + std::string(std::strerror(errno)));
    if (child == 0) {
        // The kernel sends SIGTERM to this child when its parent dies. The parent may already have
        // died between fork and this call, and then no signal would come, hence the getppid check.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            std::_Exit(1);
        // Clears the close-on-exec flag that pipe2 set, or the descriptor would vanish at execvp.
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "%s: cannot run %s: %s\n", program_invocation_short_name, argv[0],
                     std::strerror(errno));
        std::_Exit(127);
    }
    return child;
}

// A true answer also reaps the child, so its pid may be reused afterwards.
bool processExited(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

void stopProcess(pid_t pid)
{
    // kill would take 0 as the caller's whole process group and -1 as every process it may signal.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (processExited(pid))
            return;
        std::this_thread::sleep_for(100ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Xvfb chooses a free display number and writes it to the descriptor once it takes clients.
std::string startVirtualDisplay(pid_t& xvfb)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        failRun("cannot make a pipe");
    xvfb = startProcess({"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0",
                         "1280x1024x24", "-nolisten", "tcp"},
                        ends[1]);
    // With this copy closed, read reports end of file if Xvfb dies, instead of blocking.
    close(ends[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{ends[0], POLLIN, 0};
        if (poll(&ready, 1, 200) <= 0) {
            if (processExited(xvfb))
                failRun("Xvfb ended before it took clients (is the xvfb package installed?)");
            continue;
        }
        // Reads byte by byte up to the newline: "3\n" leaves "3", returned as ":3".
        char c = 0;
        if (read(ends[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(ends[0]);
    if (number.empty())
        failRun("Xvfb did not say which display it took");
    return ":" + number;
}

} // namespace VornicTest
