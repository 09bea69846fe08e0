// Runs vornic-patch: reads the request, hands it to its command (commands/commands.h), and
// prints what the command hands back: its notices, then the reason it failed or, once a
// change landed, the check that its report reached the output.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace VornicEditor::Cli
{

class ProgressLine;

// arguments: the command line without the program's name. out receives what was done; err
// receives the one line of a failure. progress, when given, shows how far a long change has
// come (main gives it when standard error is a terminal). Returns an ExitStatus
// (command_outcome.h).
int runCommandLine(std::span<const std::string> arguments, std::string_view version,
                   std::ostream& out, std::ostream& err, ProgressLine* progress = nullptr);

} // namespace VornicEditor::Cli
