// What one of vornic-patch's commands hands back to the dispatch: the exit status, and the
// one-line reason when it failed. The command prints its own output; the dispatch prints the
// reason with the program's name, as for every other failure.
#pragma once

#include "commands.h"

#include <string>

namespace VornicEditor::Cli
{

struct CommandOutcome {
    int status = kExitDone;
    std::string error; // empty when done; may hold line breaks, printed as one line
};

} // namespace VornicEditor::Cli
