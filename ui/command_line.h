// The editor's command line: vornic-editor [--help | --version | [QT-OPTION...] [--] ROM]. It
// is read before Qt starts, so that --help and --version answer where there is no display. Qt's
// standard options (-platform, -display, -style, ...) are picked out by name, with their
// values, and only they reach Qt; anything else that looks like an option is refused. It needs
// nothing of Qt.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VornicEditor
{

struct CommandLine {
    // Set when the command line was answered without the window: 0 after --help or
    // --version, 2 for a wrong command line, 1 when the answer could not be printed.
    std::optional<int> exitStatus;
    std::string romPath; // empty: file.bin in the working directory
    // Qt's options as given, each with its value, in their order: for QApplication's argv.
    std::vector<std::string> qtArguments;

    // The value of the last of Qt's options of this name (without its dash), if any was given.
    std::optional<std::string> qtOption(std::string_view name) const;
};

// Reads the arguments after the program's name, printing the help or the version to out, or
// one line on what is wrong to err.
CommandLine readCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                            std::ostream& err);

} // namespace VornicEditor
