// What one of vornic-patch's commands hands back to the dispatch: the exit status, and the
// one-line reason when it failed. The command prints its own output; the dispatch prints the
// reason with the program's name, as for every other failure.
#pragma once

#include <string>
#include <vector>

namespace VornicEditor::Cli
{

enum ExitStatus : int {
    kExitDone = 0,
    kExitFileError = 1,  // a file could not be read or written
    kExitUsageError = 2, // the command line asks for something that cannot be done
    kExitReportLost = 3, // the change landed, but what was done could not be printed
};

struct CommandOutcome {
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
};

} // namespace VornicEditor::Cli
