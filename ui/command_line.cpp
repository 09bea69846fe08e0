#include "ui/command_line.h"

#include "rom/rom_writer.h"

#include <ostream>

namespace VornicEditor
{
namespace
{

constexpr int kExitDone = 0;
constexpr int kExitCannotPrint = 1;
constexpr int kExitUsage = 2;

constexpr const char* kHelp =
    R"(Usage: vornic-editor [ROM]
Patch the ROM image of the platform game Vornic in place, in a window.

Without ROM, the editor works on file.bin in the working directory, and finds the
pictures and map documents (Images\, Debug\Images\) there. Given ROM, it works on
that file instead, and finds them in its folder.

  --help     print this help and exit
  --version  print the version and exit

vornic-patch makes the same changes from the command line. See vornic-editor(1).
)";

CommandLine answered(std::ostream& out, const std::string& text)
{
    out << text << std::flush;
    return {out ? kExitDone : kExitCannotPrint, {}};
}

CommandLine refused(std::ostream& err, const std::string& reason)
{
    err << "vornic-editor: " << reason << " (see vornic-editor --help)\n" << std::flush;
    return {kExitUsage, {}};
}

} // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                            std::ostream& err)
{
    std::vector<std::string> roms;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            roms.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            return answered(out, kHelp);
        } else if (argument == "--version") {
            return answered(out, "vornic-editor " VORNIC_VERSION "\n");
        } else {
            return refused(err, "unknown option " + printableName(argument));
        }
    }
    if (roms.size() > 1)
        return refused(err, "one ROM image at most, not " + std::to_string(roms.size()));
    if (!roms.empty() && roms.front().empty())
        return refused(err, "the ROM image's name is empty");
    return {std::nullopt, roms.empty() ? std::string() : roms.front()};
}

} // namespace VornicEditor
