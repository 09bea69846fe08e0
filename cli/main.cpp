// vornic-patch: the editor's patch catalogue on the command line. All the work is in
// the cli library (command_line.h); this only hands it the arguments and the project's version.
#include "cli/command_line.h"
#include "cli/command_outcome.h"
#include "cli/progress_line.h"
#include "console/terminal.h"
#include "console/utf8_command_line.h"
#include "console/wide_console.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = VornicEditor::utf8Arguments(argc, argv);
    [[maybe_unused]] const VornicEditor::WideConsole console;
    // A long change shows how far it has come, to a person at a terminal only.
    std::optional<VornicEditor::Cli::ProgressLine> progress;
    if (VornicEditor::standardErrorIsTerminal())
        progress.emplace(std::cerr);
    const int status = VornicEditor::Cli::runCommandLine(
        arguments, VORNIC_VERSION, std::cout, std::cerr, progress ? &*progress : nullptr);
    // A full disk or a closed pipe must not pass for success. A change that landed has said
    // so already, with a status of its own.
    if (status != VornicEditor::Cli::kExitReportLost && !std::cout.flush()) {
        std::cerr << "vornic-patch: Cannot write to standard output\n";
        return VornicEditor::Cli::kExitFileError;
    }
    return status;
}
