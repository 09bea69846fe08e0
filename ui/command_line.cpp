/*
 * Sorts the program's arguments into at most one ROM path and a list of Qt options, or ends early
 * with an exit status. A single pass in readCommandLine looks each dashed argument up in a table
 * of Qt options, and takeQtOption uses the table's value kind to decide whether the next argument
 * belongs to it. The count and emptiness of ROM names are judged only after that pass.
 * CommandLine::qtOption later walks the collected options by the same table, so both readings
 * agree on which strings are values.
 */
#include "ui/command_line.h"

#include "rom/rom_writer.h"

#include <ostream>
#include <utility>

namespace VornicEditor
{
namespace
{

constexpr int kExitDone = 0;
constexpr int kExitCannotPrint = 1;
constexpr int kExitUsage = 2;

// The folders as this system writes them.
#ifdef _WIN32
#define VORNIC_ASSET_FOLDERS "Images\\, Debug\\Images\\"
#else
#define VORNIC_ASSET_FOLDERS "Images/, Debug/Images/"
#endif

// The raw string is closed and reopened around the macro, so its two literals and the folder names
// join at compile time; the odd-looking "()" leaves one "(" in the text, and the ")" follows from
// the next piece.
constexpr const char* kHelp =
    R"(Usage: vornic-editor [QT-OPTION...] [ROM]
Patch the ROM image of the platform game Vornic in place, in a window.

Without ROM, the editor works on file.bin in the working directory, and finds the
pictures and map documents ()" VORNIC_ASSET_FOLDERS R"() there. Given ROM, it works on
that file instead, and finds them in its folder. Those the folder lacks come from the
editor's own data folder.

  --help     print this help and exit
  --version  print the version and exit

Qt's standard options go to Qt, as QGuiApplication and QApplication document them:
  -platform NAME[:OPTIONS], -platformpluginpath PATH, -platformtheme NAME,
  -plugin NAME, -style STYLE (or -style=STYLE), -stylesheet FILE (or -stylesheet=FILE),
  -qwindowgeometry WxH+X+Y, -qwindowicon FILE, -qwindowtitle TITLE, -reverse,
  -session ID, -widgetcount, -qmljsdebugger=PORT; on X11 -display DISPLAY and
  -geometry WxH+X+Y; on Windows -dialogs=xp|none and -fontengine=NAME.

vornic-patch makes the same changes from the command line. See vornic-editor(1).
)";

// Qt's standard options, as QGuiApplication and QApplication document them.
enum class QtValue {
    None,         // a switch
    Next,         // -name VALUE
    NextOrJoined, // -name VALUE or -name=VALUE
    Joined,       // -name=VALUE only
};

struct QtOptionName {
    std::string_view name;
    QtValue value;
};

constexpr QtOptionName kQtOptions[] = {
    {"platform", QtValue::Next},        {"platformpluginpath", QtValue::Next},
    {"platformtheme", QtValue::Next},   {"plugin", QtValue::Next},
    {"qwindowgeometry", QtValue::Next}, {"qwindowicon", QtValue::Next},
    {"qwindowtitle", QtValue::Next},    {"session", QtValue::Next},
    {"display", QtValue::Next},         {"geometry", QtValue::Next},
    {"style", QtValue::NextOrJoined},   {"stylesheet", QtValue::NextOrJoined},
    {"widgetcount", QtValue::None},     {"reverse", QtValue::None},
    {"qmljsdebugger", QtValue::Joined}, {"dialogs", QtValue::Joined},
    {"fontengine", QtValue::Joined},
};

// The option's name without its one or two dashes and without "=VALUE".
std::string_view bareName(std::string_view argument)
{
    // The argument must start with a dash, since one character is dropped unchecked: "--style=x"
    // and "-style=x" both give "style". Without "=", find returns npos and substr keeps the whole
    // rest.
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

const QtOptionName* qtOptionNamed(std::string_view argument)
{
    const std::string_view name = bareName(argument);
    for (const QtOptionName& option : kQtOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

CommandLine answered(std::ostream& out, const std::string& text)
{
    // Flushed before the stream is tested, so that a failure to write buffered text shows in the
    // exit status.
    out << text << std::flush;
    return {out ? kExitDone : kExitCannotPrint, {}, {}};
}

CommandLine refused(std::ostream& err, const std::string& reason)
{
    err << "vornic-editor: " << reason << " (see vornic-editor --help)\n" << std::flush;
    return {kExitUsage, {}, {}};
}

// Passes Qt's option at arguments[i] on, with the value after it when it takes one (i then
// steps over that value), or gives the reason it is refused.
std::optional<std::string> takeQtOption(const QtOptionName& option,
                                        const std::vector<std::string>& arguments, std::size_t& i,
                                        std::vector<std::string>& qtArguments)
{
    const std::string& argument = arguments[i];
    const bool joined = argument.find('=') != std::string::npos;
    const std::string shown = printableName(argument);
    // So "-platform=xcb" and "-reverse=1" are refused here, while "-style=x" and "-dialogs=none"
    // pass.
    if (joined && option.value != QtValue::NextOrJoined && option.value != QtValue::Joined)
        return "Qt's option -" + std::string(option.name) + " takes no \"=\": " + shown;
    if (!joined && option.value == QtValue::Joined)
        return "Qt's option -" + std::string(option.name) +
               " takes its value after \"=\": " + shown;
    qtArguments.push_back(argument);
    // The next argument is taken whatever it looks like: in "-style --help" the second word is the
    // style's value and no help is printed. Only an option that comes last lacks its value.
    if (!joined && option.value != QtValue::None) {
        if (i + 1 == arguments.size())
            return "Qt's option " + shown + " needs a value";
        qtArguments.push_back(arguments[++i]);
    }
    return std::nullopt;
}

} // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                            std::ostream& err)
{
    std::vector<std::string> roms;
    std::vector<std::string> qtArguments;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" counts as a ROM name, and so does an empty argument, which is kept so that it
        // can be refused below rather than silently read as no ROM given.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            roms.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            // Answers at once, so two ROM names before it do no harm, but a wrong option before it
            // is refused first.
            return answered(out, kHelp);
        } else if (argument == "--version") {
            return answered(out, "vornic-editor " VORNIC_VERSION "\n");
        } else if (const QtOptionName* option = qtOptionNamed(argument)) {
            if (const std::optional<std::string> refusal =
                    takeQtOption(*option, arguments, i, qtArguments))
                return refused(err, *refusal);
        } else {
            return refused(err, "unknown option " + printableName(argument));
        }
    }
    if (roms.size() > 1)
        return refused(err, "one ROM image at most, not " + std::to_string(roms.size()));
    if (!roms.empty() && roms.front().empty())
        return refused(err, "the ROM image's name is empty");
    // No exit status tells the caller to go on and open the window.
    return {std::nullopt, roms.empty() ? std::string() : roms.front(), std::move(qtArguments)};
}

std::optional<std::string> CommandLine::qtOption(std::string_view name) const
{
    // Every option's value is stepped over, as Qt reads them: a value named like an option
    // ("-qwindowtitle -platform") is no option.
    std::optional<std::string> value;
    // A later option of the same name overwrites the earlier value, so the last one wins.
    for (std::size_t i = 0; i < qtArguments.size(); ++i) {
        const QtOptionName* option = qtOptionNamed(qtArguments[i]);
        if (!option)
            continue;
        // Stays empty for a switch, so a given "-reverse" yields an empty string, distinct from no
        // value at all.
        std::string given;
        // Cut at the first "=" only: "-stylesheet=a=b" gives "a=b".
        if (const std::size_t equals = qtArguments[i].find('='); equals != std::string::npos)
            given = qtArguments[i].substr(equals + 1);
        else if (option->value != QtValue::None && i + 1 < qtArguments.size())
            given = qtArguments[++i];
        if (option->name == name)
            value = std::move(given);
    }
    return value;
}

} // namespace VornicEditor
