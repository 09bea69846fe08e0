// The editor's command line: vornic-editor [--help | --version | [--] ROM]. It is read before
// Qt starts, so that --help and --version answer where there is no display, and so that no
// argument reaches Qt's own options (-platform, -style, ...). It needs nothing of Qt.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace VornicEditor
{

struct CommandLine {
    // Set when the command line was answered without the window: 0 after --help or
    // --version, 2 for a wrong command line, 1 when the answer could not be printed.
    std::optional<int> exitStatus;
    std::string romPath; // empty: file.bin in the working directory
};

// Reads the arguments after the program's name, printing the help or the version to out, or
// one line on what is wrong to err.
CommandLine readCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                            std::ostream& err);

} // namespace VornicEditor
