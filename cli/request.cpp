#include "cli/request.h"

#include "cli/edit_distance.h"

#include <algorithm>
#include <array>

namespace VornicEditor::Cli
{
namespace
{

// What stands on the line besides the options.
enum class Operands {
    None,
    EntryValuePairs, // ENTRY VALUE pairs, at least one
    EntryNames,      // ENTRY names, none meaning all of them
    PatchFiles,      // the patch files to apply, one or more
    AnyPatchFile,    // the IPS or BPS patch file to read
    TwoImages,       // ORIGINAL and MODIFIED, the ROM images to compare
};

// A command as typed, and what it takes besides --help and --version.
struct CommandSyntax {
    Command command;
    std::string_view word;
    Operands operands = Operands::None;
    bool takesRom = false;               // --rom PATH
    bool needsOutput = false;            // -o PATH, the file to write
    bool takesOutput = false;            // -o/--output NEW, a patched copy instead of in place
    bool takesDryRun = false;            // --dry-run
    bool takesNames = false;             // --names
    bool takesJson = false;              // --json
    bool takesUndoIps = false;           // --undo-ips FILE
    bool takesDiscard = false;           // --discard
    bool takesFormat = false;            // --format ips|bps|ups
    bool takesMetadata = false;          // --metadata TEXT|@FILE
    std::string_view outputExample = {}; // -o's path in the message when it is missing
};

constexpr std::array kCommands{
    CommandSyntax{.command = Command::List, .word = "list", .takesNames = true},
    CommandSyntax{.command = Command::Show,
                  .word = "show",
                  .operands = Operands::EntryNames,
                  .takesRom = true,
                  .takesJson = true},
    CommandSyntax{.command = Command::Info,
                  .word = "info",
                  .operands = Operands::AnyPatchFile,
                  .takesRom = true},
    CommandSyntax{.command = Command::Apply,
                  .word = "apply",
                  .operands = Operands::EntryValuePairs,
                  .takesRom = true,
                  .takesOutput = true,
                  .takesDryRun = true,
                  .takesUndoIps = true},
    CommandSyntax{.command = Command::ApplyIps,
                  .word = "apply-ips",
                  .operands = Operands::PatchFiles,
                  .takesRom = true,
                  .takesOutput = true,
                  .takesDryRun = true,
                  .takesUndoIps = true},
    CommandSyntax{.command = Command::ApplyBps,
                  .word = "apply-bps",
                  .operands = Operands::PatchFiles,
                  .takesRom = true,
                  .takesOutput = true,
                  .takesDryRun = true,
                  .takesUndoIps = true},
    CommandSyntax{.command = Command::Ips,
                  .word = "ips",
                  .operands = Operands::EntryValuePairs,
                  .takesRom = true,
                  .needsOutput = true,
                  .outputExample = "OUT.ips"},
    CommandSyntax{.command = Command::Bps,
                  .word = "bps",
                  .operands = Operands::EntryValuePairs,
                  .takesRom = true,
                  .needsOutput = true,
                  .takesMetadata = true,
                  .outputExample = "OUT.bps"},
    CommandSyntax{.command = Command::Diff,
                  .word = "diff",
                  .operands = Operands::TwoImages,
                  .needsOutput = true,
                  .takesFormat = true,
                  .takesMetadata = true},
    CommandSyntax{
        .command = Command::Recover, .word = "recover", .takesRom = true, .takesDiscard = true},
    CommandSyntax{.command = Command::Help, .word = "help"},
};

const CommandSyntax* findCommand(std::string_view word)
{
    for (const CommandSyntax& syntax : kCommands) {
        if (syntax.word == word)
            return &syntax;
    }
    return nullptr;
}

// "list, show, info, apply, apply-ips, ips, bps, diff, recover or help"
std::string commandWords()
{
    std::string text;
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        if (i > 0)
            text += i + 1 == kCommands.size() ? " or " : ", ";
        text += kCommands[i].word;
    }
    return text;
}

std::string unknownCommandText(std::string_view word)
{
    const std::string start = "unknown command \"" + std::string(word) + "\": ";
    // Two mistakes in a word of three to five letters; a lone letter is no word to correct.
    for (const CommandSyntax& syntax : kCommands) {
        if (word.size() > 1 && editDistance(word, syntax.word) <= 2)
            return start + "did you mean \"" + std::string(syntax.word) + "\"?";
    }
    return start + "use " + commandWords();
}

ParsedRequest refuse(std::string error)
{
    return {{}, std::move(error)};
}

ParsedRequest only(Command command)
{
    Request request;
    request.command = command;
    return {std::move(request), {}};
}

// "-5" is a value the user got wrong, not an option: leave it to the value check, whose
// message says what values the entry takes.
bool looksLikeOption(std::string_view argument)
{
    return argument.size() > 1 && argument[0] == '-' && !(argument[1] >= '0' && argument[1] <= '9');
}

ParsedRequest helpAbout(std::optional<Command> topic)
{
    Request request;
    request.command = Command::Help;
    request.helpTopic = topic;
    return {std::move(request), {}};
}

// "help", "help COMMAND", and "COMMAND --help" wherever --help stands.
std::optional<Command> helpTopicOf(std::span<const std::string> arguments)
{
    std::size_t at = !arguments.empty() && arguments[0] == "help" ? 1 : 0;
    if (at >= arguments.size())
        return std::nullopt;
    const CommandSyntax* syntax = findCommand(arguments[at]);
    if (!syntax || syntax->command == Command::Help)
        return std::nullopt;
    return syntax->command;
}

// Takes the path of an option that needs one, from "--rom=PATH" or from the next argument;
// what: the value it needs, as messages name it.
bool takePath(std::span<const std::string> arguments, std::size_t& i, std::string_view name,
              std::optional<std::string_view> inlineValue, std::optional<std::string>& into,
              std::string& error, std::string_view what = "a path")
{
    if (into) {
        error = "the option " + std::string(name) + " is given more than once";
        return false;
    }
    std::string_view path;
    if (inlineValue) {
        path = *inlineValue;
    } else if (i + 1 < arguments.size()) {
        path = arguments[++i];
    } else {
        error = "the option " + std::string(name) + " needs " + std::string(what);
        return false;
    }
    if (path.empty()) {
        error = "the option " + std::string(name) + " needs " + std::string(what) +
                ", not an empty one";
        return false;
    }
    into = std::string(path);
    return true;
}

} // namespace

ParsedRequest parseRequest(std::span<const std::string> arguments)
{
    // Help and version win over everything else, as users expect of any program.
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h")
            return helpAbout(helpTopicOf(arguments));
        if (argument == "--version")
            return only(Command::Version);
    }
    if (arguments.empty())
        return refuse("no command given: use " + commandWords());

    const CommandSyntax* syntax = findCommand(arguments[0]);
    if (!syntax)
        return refuse(unknownCommandText(arguments[0]));
    if (syntax->command == Command::Help) {
        if (arguments.size() > 2)
            return refuse("the help command takes one command at most, but was given \"" +
                          arguments[2] + "\"");
        if (arguments.size() == 2 && !findCommand(arguments[1]))
            return refuse(unknownCommandText(arguments[1]));
        return helpAbout(helpTopicOf(arguments));
    }
    Request request;
    request.command = syntax->command;
    // Messages start with words, not with the command, so that every one reads alike.
    const std::string command = "the " + std::string(syntax->word) + " command";

    std::optional<std::string> output;
    std::optional<std::string> format;
    std::vector<std::string> positionals;
    bool optionsEnded = false;
    std::string error;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || !looksLikeOption(argument)) {
            positionals.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = argument;
        std::optional<std::string_view> inlineValue;
        if (const auto equals = argument.find('=');
            argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            inlineValue = argument.substr(equals + 1);
        }
        if (name == "--dry-run" && syntax->takesDryRun && !inlineValue) {
            request.dryRun = true;
        } else if (name == "--discard" && syntax->takesDiscard && !inlineValue) {
            request.discard = true;
        } else if (name == "--names" && syntax->takesNames && !inlineValue) {
            request.namesOnly = true;
        } else if (name == "--json" && syntax->takesJson && !inlineValue) {
            request.json = true;
        } else if (name == "--undo-ips" && syntax->takesUndoIps) {
            if (!takePath(arguments, i, name, inlineValue, request.undoIpsPath, error))
                return refuse(error);
        } else if (name == "--rom" && syntax->takesRom) {
            if (!takePath(arguments, i, name, inlineValue, request.romPath, error))
                return refuse(error);
        } else if ((name == "-o" || name == "--output") &&
                   (syntax->needsOutput || syntax->takesOutput)) {
            if (!takePath(arguments, i, name, inlineValue, output, error))
                return refuse(error);
        } else if (name == "--format" && syntax->takesFormat) {
            if (!takePath(arguments, i, name, inlineValue, format, error, "ips, bps or ups"))
                return refuse(error);
            request.format = patchFormatNamed(*format);
            if (!request.format)
                return refuse("the option --format takes ips, bps or ups, not \"" + *format + "\"");
        } else if (name == "--metadata" && syntax->takesMetadata) {
            if (!takePath(arguments, i, name, inlineValue, request.metadata, error,
                          "TEXT or @FILE"))
                return refuse(error);
        } else {
            return refuse(command + " has no option \"" + std::string(argument) + "\"");
        }
    }

    if (output && *output == "-" && request.undoIpsPath.value_or("") == "-")
        return refuse(command + ": --undo-ips and --output cannot both be standard output (\"-\")");
    if (request.dryRun && request.undoIpsPath)
        return refuse(command + ": --undo-ips cannot go with --dry-run, which changes nothing");
    if (syntax->operands == Operands::EntryNames) {
        request.names = std::move(positionals);
        return {std::move(request), {}};
    }
    if (syntax->takesOutput && output)
        request.outputPath = *output;
    if (syntax->operands == Operands::PatchFiles) {
        if (positionals.empty())
            return refuse(command + " needs at least one patch file, IPS or BPS");
        if (std::count(positionals.begin(), positionals.end(), "-") > 1)
            return refuse(command + " can read only one patch from standard input (\"-\")");
        request.patchPath = positionals[0];
        request.patchPaths = std::move(positionals);
        return {std::move(request), {}};
    }
    if (syntax->operands == Operands::AnyPatchFile) {
        if (positionals.size() != 1)
            return refuse(command + " needs exactly one patch file, IPS or BPS, but was given " +
                          std::to_string(positionals.size()));
        request.patchPath = positionals[0];
        return {std::move(request), {}};
    }
    if (syntax->operands == Operands::TwoImages) {
        if (positionals.size() != 2)
            return refuse(command + " needs two ROM images, ORIGINAL and MODIFIED, but was given " +
                          std::to_string(positionals.size()));
        if (!output)
            return refuse(command +
                          " needs the patch file to write: -o OUT.ips, -o OUT.bps or -o OUT.ups");
        request.originalPath = positionals[0];
        request.modifiedPath = positionals[1];
        request.outputPath = *output;
        return {std::move(request), {}};
    }
    if (syntax->operands == Operands::None) {
        if (!positionals.empty())
            return refuse(command + " takes no arguments, but was given \"" + positionals[0] +
                          "\"");
        return {std::move(request), {}};
    }
    if (positionals.empty())
        return refuse(command + " needs at least one ENTRY VALUE pair");
    if (positionals.size() % 2 != 0)
        return refuse("missing value for entry \"" + positionals.back() + "\"");
    for (std::size_t i = 0; i < positionals.size(); i += 2)
        request.entries.push_back({positionals[i], positionals[i + 1]});
    if (syntax->needsOutput) {
        if (!output)
            return refuse(command + " needs the patch file to write: -o " +
                          std::string(syntax->outputExample));
        request.outputPath = *output;
    }
    return {std::move(request), {}};
}

std::optional<PatchFormat> patchFormatNamed(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    if (lower == "ips")
        return PatchFormat::Ips;
    if (lower == "bps")
        return PatchFormat::Bps;
    if (lower == "ups")
        return PatchFormat::Ups;
    return std::nullopt;
}

std::string_view commandWord(Command command)
{
    for (const CommandSyntax& syntax : kCommands) {
        if (syntax.command == command)
            return syntax.word;
    }
    return {};
}

} // namespace VornicEditor::Cli
