// A virtual X display (Xvfb) started for one run and stopped after it, and the small process
// helpers that go with it. For with_window_manager and for the window benchmark, which must
// not depend on the desktop of the machine they run on.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace VornicTest
{

// Prints "PROGRAM: message" and ends the process with status 1.
[[noreturn]] void failRun(const std::string& message);

// Starts a program; it gets SIGTERM should this process die first (a timeout), so that no
// display or window manager outlives the run. keepFd stays open in the child.
pid_t startProcess(const std::vector<std::string>& command, int keepFd = -1);

bool processExited(pid_t pid);

// SIGTERM, then SIGKILL if it has not ended after five seconds.
void stopProcess(pid_t pid);

// Starts Xvfb on a free display number and returns its name (":3") once it takes clients.
// A missing or failing Xvfb ends the run with a message.
std::string startVirtualDisplay(pid_t& xvfb);

} // namespace VornicTest
