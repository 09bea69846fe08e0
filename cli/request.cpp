/*
 * Turns the words of a command line into a ParsedRequest, driven by two constant tables: one row
 * per command and one row per option. parseRequest answers --help and --version first, finds the
 * command in the first word, lets readWords sort the other words into options and operands, checks
 * the options that need or exclude one another, and ends in withOperands, which puts the operands
 * where the command's row says. The first problem met ends the parse with a message. The remaining
 * public functions only look things up in the same tables.
 */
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
    // Any operand is refused for these commands, except after help, which parseRequest answers
    // before operands are sorted.
    None,
    EntryValuePairs, // ENTRY VALUE pairs, at least one
    EntryNames,      // ENTRY names, none meaning all of them
    PatchFiles,      // the patch files to apply, one or more
    AnyPatchFile,    // the IPS or BPS patch file to read
    TwoImages,       // ORIGINAL and MODIFIED, the ROM images to compare
};

// A command as typed and its operands; the options it takes are in kOptions.
struct CommandSyntax {
    Command command;
    std::string_view word;
    Operands operands = Operands::None;
    bool needsOutput = false;            // -o PATH, the file to write, must be given
    std::string_view outputExample = {}; // -o's path in the message when it is missing
};

// The order of the rows shows: commandWords lists the words in it, and unknownCommandText suggests
// the first row that is near enough. Fields left out keep the defaults of CommandSyntax, so "list"
// takes no operands and needs no output. Command::Version has no row because it is asked for by an
// option, not by a word.
constexpr std::array kCommands{
    CommandSyntax{.command = Command::List, .word = "list"},
    CommandSyntax{.command = Command::Show, .word = "show", .operands = Operands::EntryNames},
    CommandSyntax{.command = Command::Info, .word = "info", .operands = Operands::AnyPatchFile},
    CommandSyntax{
        .command = Command::Apply, .word = "apply", .operands = Operands::EntryValuePairs},
    CommandSyntax{
        .command = Command::ApplyIps, .word = "apply-ips", .operands = Operands::PatchFiles},
    CommandSyntax{
        .command = Command::ApplyBps, .word = "apply-bps", .operands = Operands::PatchFiles},
    CommandSyntax{.command = Command::Ips,
                  .word = "ips",
                  .operands = Operands::EntryValuePairs,
                  .needsOutput = true,
                  .outputExample = "OUT.ips"},
    CommandSyntax{.command = Command::Bps,
                  .word = "bps",
                  .operands = Operands::EntryValuePairs,
                  .needsOutput = true,
                  .outputExample = "OUT.bps"},
    CommandSyntax{.command = Command::Diff,
                  .word = "diff",
                  .operands = Operands::TwoImages,
                  .needsOutput = true,
                  .outputExample = "OUT.ips, -o OUT.bps or -o OUT.ups"},
    CommandSyntax{.command = Command::Recover, .word = "recover"},
    CommandSyntax{.command = Command::Help, .word = "help"},
};

// Matches the whole word exactly, case included. The pointer leads into the constant table, so it
// stays good for the whole run; null means that no command has this word.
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
    // The separator goes in front of each word but the first. With eleven rows, i = 10 is the last
    // and gets " or ", while 1 to 9 get ", ".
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
        // The first row within the limit wins, not the nearest one. "ups" is one letter away from
        // both "ips" and "bps", and gets "ips" because that row stands first.
        if (word.size() > 1 && editDistance(word, syntax.word) <= 2)
            return start + "did you mean \"" + std::string(syntax.word) + "\"?";
    }
    return start + "use " + commandWords();
}

ParsedRequest refuse(std::string error)
{
    // The request beside an error is a default one, so callers must look at ok() before they use
    // it.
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
    // A lone "-" is too short to count and stays an operand, which is how standard input is named
    // among the patch files. "--" does count as an option here, and readWords picks it out before
    // it is looked up.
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
    // After the word "help" the topic is the second word, otherwise it is the first: "help apply"
    // and "apply --help" both give Apply. A bare "help" has no second word, and the check below
    // turns that into no topic.
    std::size_t at = !arguments.empty() && arguments[0] == "help" ? 1 : 0;
    if (at >= arguments.size())
        return std::nullopt;
    const CommandSyntax* syntax = findCommand(arguments[at]);
    // A word that names no command, such as the "--help" of a line that starts with it, gives the
    // general help, and so does "help help".
    if (!syntax || syntax->command == Command::Help)
        return std::nullopt;
    return syntax->command;
}

} // namespace

// What the options of one command line gave: most go straight into the request; -o and
// --format wait for the command's own checks.
struct OptionsGiven {
    // The struct stands outside the unnamed namespace because request.h declares it for the
    // signature of OptionSyntax::take; inside it would be another type.
    Request request;
    // Being optional, it tells "no -o given" apart from a path, which the plain string
    // Request::outputPath cannot do. parseRequest and withOperands both ask that question.
    std::optional<std::string> output;
};

namespace
{

// The options, one row each: its names, what follows it, the commands that take it, and
// where its value goes. The help, the manual page and the completion are checked against it.
constexpr std::array kOptions{
    OptionSyntax{"--rom",
                 {},
                 OptionValue::Path,
                 CommandSet{Command::Show, Command::Info, Command::Apply, Command::ApplyIps,
                            Command::ApplyBps, Command::Ips, Command::Bps, Command::Recover},
                 [](OptionsGiven& given, std::string_view path) -> std::string {
                     given.request.romPath = std::string(path);
                     return {};
                 }},
    OptionSyntax{"--dry-run",
                 {},
                 OptionValue::None,
                 CommandSet{Command::Apply, Command::ApplyIps, Command::ApplyBps},
                 [](OptionsGiven& given, std::string_view) -> std::string {
                     given.request.dryRun = true;
                     return {};
                 }},
    OptionSyntax{"--ignore-checksum",
                 {},
                 OptionValue::None,
                 CommandSet{Command::ApplyIps, Command::ApplyBps},
                 [](OptionsGiven& given, std::string_view) -> std::string {
                     given.request.ignoreChecksum = true;
                     return {};
                 }},
    OptionSyntax{"--undo-ips",
                 {},
                 OptionValue::Path,
                 CommandSet{Command::Apply, Command::ApplyIps, Command::ApplyBps},
                 [](OptionsGiven& given, std::string_view path) -> std::string {
                     given.request.undoIpsPath = std::string(path);
                     return {};
                 }},
    OptionSyntax{"--json",
                 {},
                 OptionValue::None,
                 CommandSet{Command::Show},
                 [](OptionsGiven& given, std::string_view) -> std::string {
                     given.request.json = true;
                     return {};
                 }},
    OptionSyntax{"--discard",
                 {},
                 OptionValue::None,
                 CommandSet{Command::Recover},
                 [](OptionsGiven& given, std::string_view) -> std::string {
                     given.request.discard = true;
                     return {};
                 }},
    OptionSyntax{"--leave-half-changed",
                 {},
                 OptionValue::None,
                 CommandSet{Command::Recover},
                 [](OptionsGiven& given, std::string_view) -> std::string {
                     given.request.leaveHalfChanged = true;
                     return {};
                 }},
    OptionSyntax{"--output", "-o", OptionValue::Path,
                 CommandSet{Command::Apply, Command::ApplyIps, Command::ApplyBps, Command::Ips,
                            Command::Bps, Command::Diff},
                 [](OptionsGiven& given, std::string_view path) -> std::string {
                     given.output = std::string(path);
                     return {};
                 }},
    OptionSyntax{"--format",
                 {},
                 OptionValue::Format,
                 CommandSet{Command::Diff},
                 [](OptionsGiven& given, std::string_view name) -> std::string {
                     // An unknown name leaves format empty, which is also its state without the
                     // option, so the refusal has to come from here: afterwards the two could not
                     // be told apart.
                     given.request.format = patchFormatNamed(name);
                     if (!given.request.format)
                         return "the option --format takes ips, bps or ups, not \"" +
                                std::string(name) + "\"";
                     return {};
                 }},
    OptionSyntax{"--metadata",
                 {},
                 OptionValue::Text,
                 CommandSet{Command::Bps, Command::Diff},
                 [](OptionsGiven& given, std::string_view text) -> std::string {
                     given.request.metadata = std::string(text);
                     return {};
                 }},
    OptionSyntax{"--names",
                 {},
                 OptionValue::None,
                 CommandSet{Command::List},
                 [](OptionsGiven& given, std::string_view) -> std::string {
                     given.request.namesOnly = true;
                     return {};
                 }},
};

// What an option's value is called when it is missing.
std::string_view valueWords(OptionValue value)
{
    switch (value) {
    case OptionValue::Format:
        return "ips, bps or ups";
    case OptionValue::Text:
        return "TEXT or @FILE";
    // A switch does not get this far, since readOption returns for it before any value is missed.
    // It shares the path's answer only so that the switch names every value.
    case OptionValue::None:
    case OptionValue::Path:
        break;
    }
    return "a path";
}

// Gives the row's index rather than a pointer, because readOption uses the same number to find the
// option's mark in seen.
std::optional<std::size_t> optionNamed(std::string_view name)
{
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        // An empty shortName means that the row has none, so it is kept from matching an empty
        // name.
        if (kOptions[i].name == name ||
            (!kOptions[i].shortName.empty() && kOptions[i].shortName == name))
            return i;
    }
    return std::nullopt;
}

// The words of a command line after the command: options by the table, the rest operands.
struct WordsRead {
    OptionsGiven given;
    std::vector<std::string> operands;
    std::string error;
};

// One option at arguments[i], with its value from "--name=VALUE" or from the next word.
std::string readOption(std::span<const std::string> arguments, std::size_t& i,
                       const CommandSyntax& syntax, std::vector<bool>& seen, OptionsGiven& given)
{
    const std::string_view argument = arguments[i];
    std::string_view name = argument;
    std::optional<std::string_view> inlineValue;
    // Only long options are split, and at the first "=": "--metadata=a=b" gives the name
    // "--metadata" and the value "a=b". "-o=PATH" stays whole, matches no row and is refused.
    if (const auto equals = argument.find('=');
        argument.starts_with("--") && equals != std::string_view::npos) {
        name = argument.substr(0, equals);
        inlineValue = argument.substr(equals + 1);
    }
    const std::optional<std::size_t> row = optionNamed(name);
    // Three cases share one message: a name in no row, an option that other commands take, and a
    // switch with a value, such as "--dry-run=yes". The message quotes the argument as typed,
    // value included.
    if (!row || !kOptions[*row].commands.has(syntax.command) ||
        (kOptions[*row].value == OptionValue::None && inlineValue))
        return "the " + std::string(syntax.word) + " command has no option \"" +
               std::string(argument) + "\"";
    const OptionSyntax& option = kOptions[*row];
    // Switches leave before the check for repeats, so giving --dry-run twice is the same as giving
    // it once.
    if (option.value == OptionValue::None)
        return option.take(given, {});
    const std::string named = "the option " + std::string(name);
    // The message uses the name as typed, but the mark belongs to the row, so "-o A --output B"
    // counts as a repeat.
    if (seen[*row])
        return named + " is given more than once";
    seen[*row] = true;
    // The next word is taken as it stands, even if it starts with "-", so that "-o -" works.
    // Taking it moves the caller's i forward, which keeps readWords from reading the value again
    // as an operand.
    std::string_view value;
    if (inlineValue)
        value = *inlineValue;
    else if (i + 1 < arguments.size())
        value = arguments[++i];
    else
        return named + " needs " + std::string(valueWords(option.value));
    // Catches both "--rom=" and an empty next word, so take never gets an empty value for an
    // option that needs one.
    if (value.empty())
        return named + " needs " + std::string(valueWords(option.value)) + ", not an empty one";
    return option.take(given, value);
}

WordsRead readWords(std::span<const std::string> arguments, const CommandSyntax& syntax)
{
    WordsRead read;
    read.given.request.command = syntax.command;
    // One mark for each row of kOptions, in the same order; readOption indexes it with the row
    // number.
    std::vector<bool> seen(kOptions.size(), false);
    bool optionsEnded = false;
    // Starts at 1 because arguments[0] is the command itself, and stops at the first error.
    // Options and operands may be mixed freely; after the first "--", which is itself dropped,
    // every word is an operand, even one that starts with "-".
    for (std::size_t i = 1; i < arguments.size() && read.error.empty(); ++i) {
        if (optionsEnded || !looksLikeOption(arguments[i]))
            read.operands.push_back(arguments[i]);
        else if (arguments[i] == "--")
            optionsEnded = true;
        else
            read.error = readOption(arguments, i, syntax, seen, read.given);
    }
    return read;
}

ParsedRequest withPatchFiles(Request request, const std::string& command,
                             std::vector<std::string> operands)
{
    if (operands.empty())
        return refuse(command + " needs at least one patch file, IPS or BPS");
    // Standard input can be read to its end only once, so a second "-" would find nothing left.
    if (std::count(operands.begin(), operands.end(), "-") > 1)
        return refuse(command + " can read only one patch from standard input (\"-\")");
    // Copied before the move on the next line empties operands.
    request.patchPath = operands[0];
    request.patchPaths = std::move(operands);
    return {std::move(request), {}};
}

ParsedRequest withEntryValuePairs(Request request, const std::string& command,
                                  const std::vector<std::string>& operands)
{
    if (operands.empty())
        return refuse(command + " needs at least one ENTRY VALUE pair");
    // The pairs are taken in order, so with an odd count the last word is the one left over: "a 1
    // b" names "b". The loop below relies on the even count when it reads operands[i + 1].
    if (operands.size() % 2 != 0)
        return refuse("missing value for entry \"" + operands.back() + "\"");
    for (std::size_t i = 0; i < operands.size(); i += 2)
        request.entries.push_back({operands[i], operands[i + 1]});
    return {std::move(request), {}};
}

// The operands in their places, with the checks of the command's own shape.
ParsedRequest withOperands(const CommandSyntax& syntax, WordsRead read)
{
    // These three refer into read, which must outlive them. Moving request out leaves output and
    // operands untouched, since they are separate members; that is why output can still be read at
    // the end.
    Request& request = read.given.request;
    const std::optional<std::string>& output = read.given.output;
    std::vector<std::string>& operands = read.operands;
    // Messages start with words, not with the command, so that every one reads alike.
    const std::string command = "the " + std::string(syntax.word) + " command";
    // For commands where -o is optional, the path is set here, before the returns in the switch.
    // For those that need it, it is set at the end, once it is known to be there.
    if (output && !syntax.needsOutput)
        request.outputPath = *output;
    // Commands that must have -o leave the switch with break and reach the check below; the others
    // return from inside it. Wrong operands are therefore reported before a missing -o: a bare
    // "ips" is told about its ENTRY VALUE pairs first.
    switch (syntax.operands) {
    case Operands::EntryNames:
        request.names = std::move(operands);
        return {std::move(request), {}};
    case Operands::PatchFiles:
        return withPatchFiles(std::move(request), command, std::move(operands));
    case Operands::AnyPatchFile:
        if (operands.size() != 1)
            return refuse(command + " needs exactly one patch file, IPS or BPS, but was given " +
                          std::to_string(operands.size()));
        request.patchPath = operands[0];
        return {std::move(request), {}};
    case Operands::TwoImages:
        if (operands.size() != 2)
            return refuse(command + " needs two ROM images, ORIGINAL and MODIFIED, but was given " +
                          std::to_string(operands.size()));
        request.originalPath = operands[0];
        request.modifiedPath = operands[1];
        break;
    case Operands::None:
        if (!operands.empty())
            return refuse(command + " takes no arguments, but was given \"" + operands[0] + "\"");
        return {std::move(request), {}};
    case Operands::EntryValuePairs: {
        // Apply, ips and bps share this case. The request moves into the helper and comes back
        // with its entries; for ips and bps it is then moved back into read, so that the code
        // after the switch can finish it.
        ParsedRequest pairs = withEntryValuePairs(std::move(request), command, operands);
        if (!pairs.ok() || !syntax.needsOutput)
            return pairs;
        request = std::move(pairs.request);
        break;
    }
    }
    if (!output)
        return refuse(command + " needs the patch file to write: -o " +
                      std::string(syntax.outputExample));
    request.outputPath = *output;
    return {std::move(request), {}};
}

} // namespace

// The order of the steps matters: a request for help or the version must win over errors elsewhere
// on the line, and arguments[0] may be read only once the line is known not to be empty.
ParsedRequest parseRequest(std::span<const std::string> arguments)
{
    // Help and version win over everything else, as users expect of any program.
    for (const std::string& argument : arguments) {
        // What follows "--" is an operand, so in "apply-ips -- --help" the last word is a patch
        // file's name.
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h")
            return helpAbout(helpTopicOf(arguments));
        if (argument == "--version")
            return only(Command::Version);
    }
    if (arguments.empty())
        return refuse("no command given: use " + commandWords());

    // The command has to be the first word. An option in front of it, as in "--rom PATH show", is
    // refused as an unknown command.
    const CommandSyntax* syntax = findCommand(arguments[0]);
    if (!syntax)
        return refuse(unknownCommandText(arguments[0]));
    if (syntax->command == Command::Help) {
        if (arguments.size() > 2)
            return refuse("the help command takes one command at most, but was given \"" +
                          arguments[2] + "\"");
        // helpTopicOf answers an unknown word with no topic, which would show the general help;
        // checking here gets the user the message about the mistyped word instead.
        if (arguments.size() == 2 && !findCommand(arguments[1]))
            return refuse(unknownCommandText(arguments[1]));
        return helpAbout(helpTopicOf(arguments));
    }
    WordsRead read = readWords(arguments, *syntax);
    if (!read.error.empty())
        return refuse(read.error);
    const std::string command = "the " + std::string(syntax->word) + " command";
    // Refers into read, so it must not be used after read is moved at the end.
    const Request& request = read.given.request;
    // Both would write to the same stream and their bytes would run together. Without --undo-ips,
    // value_or gives an empty string, which is not "-".
    if (read.given.output && *read.given.output == "-" && request.undoIpsPath.value_or("") == "-")
        return refuse(command + ": --undo-ips and --output cannot both be standard output (\"-\")");
    if (request.dryRun && request.undoIpsPath)
        return refuse(command + ": --undo-ips cannot go with --dry-run, which changes nothing");
    // In place, a ROM image is changed only by a patch that is checked to be for it.
    if (request.ignoreChecksum && !read.given.output)
        return refuse(command +
                      ": --ignore-checksum goes only with --output NEW, so that the ROM image "
                      "itself is never patched unchecked");
    if (request.leaveHalfChanged && !request.discard)
        return refuse(command + ": --leave-half-changed goes with --discard, which deletes the "
                                "journal without putting anything back");
    return withOperands(*syntax, std::move(read));
}

// The span looks into a constant that lives as long as the program, so callers may keep it.
std::span<const OptionSyntax> commandLineOptions()
{
    return kOptions;
}

std::optional<Command> commandNamed(std::string_view word)
{
    const CommandSyntax* syntax = findCommand(word);
    return syntax ? std::optional(syntax->command) : std::nullopt;
}

// Empty for Command::Version, which has no row.
std::string_view commandWord(Command command)
{
    for (const CommandSyntax& syntax : kCommands) {
        if (syntax.command == command)
            return syntax.word;
    }
    return {};
}

} // namespace VornicEditor::Cli
