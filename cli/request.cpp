#include "request.h"

#include <string_view>

namespace VornicEditor::Cli
{
namespace
{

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

std::string_view commandName(Command command)
{
    switch (command) {
    case Command::Apply:
        return "apply";
    case Command::Ips:
        return "ips";
    case Command::Show:
        return "show";
    case Command::ApplyIps:
        return "apply-ips";
    default:
        return "list";
    }
}

// Takes the path of an option that needs one, from "--rom=PATH" or from the next argument.
bool takePath(std::span<const std::string> arguments, std::size_t& i, std::string_view name,
              std::optional<std::string_view> inlineValue, std::optional<std::string>& into,
              std::string& error)
{
    if (into) {
        error = std::string(name) + " is given more than once";
        return false;
    }
    std::string_view path;
    if (inlineValue) {
        path = *inlineValue;
    } else if (i + 1 < arguments.size()) {
        path = arguments[++i];
    } else {
        error = std::string(name) + " needs a path";
        return false;
    }
    if (path.empty()) {
        error = std::string(name) + " needs a path, not an empty one";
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
            return only(Command::Help);
        if (argument == "--version")
            return only(Command::Version);
    }
    if (arguments.empty())
        return refuse("no command given: use list, show, apply, apply-ips or ips");

    Request request;
    const std::string& commandWord = arguments[0];
    if (commandWord == "list")
        request.command = Command::List;
    else if (commandWord == "apply")
        request.command = Command::Apply;
    else if (commandWord == "ips")
        request.command = Command::Ips;
    else if (commandWord == "show")
        request.command = Command::Show;
    else if (commandWord == "apply-ips")
        request.command = Command::ApplyIps;
    else
        return refuse("unknown command \"" + commandWord +
                      "\": use list, show, apply, apply-ips or ips");
    const std::string command(commandName(request.command));

    std::optional<std::string> output;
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
        const bool apply = request.command == Command::Apply;
        const bool ips = request.command == Command::Ips;
        const bool show = request.command == Command::Show;
        const bool applyIps = request.command == Command::ApplyIps;
        if (name == "--dry-run" && (apply || applyIps) && !inlineValue) {
            request.dryRun = true;
        } else if (name == "--json" && show && !inlineValue) {
            request.json = true;
        } else if (name == "--undo-ips" && (apply || applyIps)) {
            if (!takePath(arguments, i, name, inlineValue, request.undoIpsPath, error))
                return refuse(command + ": " + error);
        } else if (name == "--rom" && (apply || ips || show || applyIps)) {
            if (!takePath(arguments, i, name, inlineValue, request.romPath, error))
                return refuse(command + ": " + error);
        } else if ((name == "-o" || name == "--output") && ips) {
            if (!takePath(arguments, i, name, inlineValue, output, error))
                return refuse(command + ": " + error);
        } else {
            return refuse(command + " has no option \"" + std::string(argument) + "\"");
        }
    }

    if (request.dryRun && request.undoIpsPath)
        return refuse(command + ": --undo-ips cannot go with --dry-run, which changes nothing");
    if (request.command == Command::Show) {
        request.names = std::move(positionals);
        return {std::move(request), {}};
    }
    if (request.command == Command::ApplyIps) {
        if (positionals.size() != 1)
            return refuse("apply-ips needs exactly one IPS patch file, but was given " +
                          std::to_string(positionals.size()));
        request.patchPath = positionals[0];
        return {std::move(request), {}};
    }
    if (request.command == Command::List) {
        if (!positionals.empty())
            return refuse("list takes no arguments, but was given \"" + positionals[0] + "\"");
        return {std::move(request), {}};
    }
    if (positionals.empty())
        return refuse(command + " needs at least one ENTRY VALUE pair");
    if (positionals.size() % 2 != 0)
        return refuse(command + ": missing value for entry \"" + positionals.back() + "\"");
    for (std::size_t i = 0; i < positionals.size(); i += 2)
        request.entries.push_back({positionals[i], positionals[i + 1]});
    if (request.command == Command::Ips) {
        if (!output)
            return refuse("ips needs the patch file to write: -o OUT.ips");
        request.outputPath = *output;
    }
    return {std::move(request), {}};
}

} // namespace VornicEditor::Cli
