// What one of vornic-patch's commands hands back to the dispatch: the exit status, and the
// one-line reason when it failed. The command prints its own output; the dispatch prints the
// reason with the program's name, as for every other failure.
#pragma once

#include "cli/commands.h"

#include <string>
#include <vector>

namespace VornicEditor::Cli
{

struct CommandOutcome {
    int status = kExitDone;
    std::string error; // empty when done; may hold line breaks, printed as one line
    // What the ROM writer wants the user to hear besides, such as a journal put back; printed
    // before the reason.
    std::vector<std::string> notices{};
    // The file a change landed in, so that a report that cannot be printed is not taken for
    // a failed change; empty when nothing landed.
    std::string landedIn{};
};

} // namespace VornicEditor::Cli
