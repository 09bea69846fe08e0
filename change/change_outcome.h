// What a step of a change hands back: the exit status a command ends with, and the one-line
// reason when it failed. Nothing here prints; the command line prints the reason with its
// program's name, as for every other failure, and the window shows it in a notice.
#pragma once

#include <string>
#include <vector>

namespace VornicEditor
{

enum ExitStatus : int {
    kExitDone = 0,
    kExitFileError = 1,  // a file could not be read or written
    kExitUsageError = 2, // the command line asks for something that cannot be done
    kExitReportLost = 3, // the change landed, but what was done could not be printed
};

struct ChangeOutcome {
    int status = kExitDone;
    std::string error; // empty when done; may hold line breaks, printed as one line
    // What the ROM writer wants the user to hear besides, such as a journal put back; printed
    // before the reason.
    std::vector<std::string> notices{};
    // The ROM a change landed in, or the patch file that was written, so that a report that
    // cannot be printed is not taken for a failed change; empty when nothing landed. Both are
    // paths as the user gave them.
    std::string landedIn{};
    std::string wroteFile{};

    bool failed() const { return !error.empty(); }
};

} // namespace VornicEditor
