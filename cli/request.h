// What the user asked vornic-patch to do, read from the command line before any file is
// touched. parseRequest only sorts the arguments into a Request; whether a name means an
// entry and whether a value fits it is for entry_lookup.h, which knows the catalogue.
//
// A new command gets a value in Command, a row in the table of commands in request.cpp (its
// word and operands), a help text in help_text.cpp, a file of its own in commands/ and a row
// in the table of commands in command_line.cpp. A new option is one row of kOptions in
// request.cpp (its names, its value, the commands that take it and where it goes), a field of
// Request when it needs one, and its lines in the help, the manual page and the completion,
// which a test checks against the table.
#pragma once

#include "change/patch_making.h" // PatchFormat, the format of the patch diff writes

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VornicEditor::Cli
{

class ProgressLine;

enum class Command {
    List,     // show both lists of the catalogue
    Show,     // say what the ROM image holds at the entries' offsets, and its checksums
    Info,     // tell what an IPS or BPS patch file holds, and whether it fits the ROM image
    Apply,    // write the entries into the ROM image as one change
    ApplyIps, // apply one or more patch files (IPS, or BPS too) to the ROM image as one change
    ApplyBps, // the same, named for BPS patches: both take either format, told by its magic
    Ips,      // write the entries' writes as an IPS patch file
    Bps,      // write a BPS patch from the ROM as it is to the ROM with the entries applied
    Diff,     // write an IPS or BPS patch from one ROM image to another
    Recover,  // put back, or with --discard delete, a journal an interrupted change left
    Help,     // help [COMMAND], or --help anywhere on the line
    Version,  // --version, anywhere on the line
};

// One ENTRY VALUE pair as typed.
struct EntryArgument {
    std::string entry;
    std::string value;
};

struct Request {
    Command command = Command::Help;
    std::optional<Command> helpTopic;   // help: the command to tell about; none: all of them
    std::optional<std::string> romPath; // --rom; falls back to file.bin
    std::string outputPath;             // -o: ips, bps, diff; apply*: the patched copy, or empty
    bool dryRun = false;                // --dry-run, apply and apply-ips
    bool ignoreChecksum = false;        // --ignore-checksum, apply-ips and apply-bps with -o
    bool namesOnly = false;             // --names, list only
    std::vector<EntryArgument> entries;
    bool json = false;                      // --json, show only
    std::optional<std::string> undoIpsPath; // --undo-ips, apply and apply-ips
    std::vector<std::string> names;         // show: the entries to show, all when empty
    std::string patchPath;                  // info: the patch; apply-ips/-bps: the first
    std::vector<std::string> patchPaths;    // apply-ips/-bps: every patch, in order, "-" stdin
    std::string originalPath;               // diff: the ROM image the patch starts from
    std::string modifiedPath;               // diff: the ROM image the patch leads to
    std::optional<PatchFormat> format;      // --format, diff only; else from the output's name
    std::optional<std::string> metadata;    // --metadata TEXT or @FILE, diff and bps
    bool discard = false;                   // --discard, recover only
    bool leaveHalfChanged = false;          // --leave-half-changed, with --discard only
    // Not an option: standard error's progress line when it is a terminal (runCommandLine).
    ProgressLine* progress = nullptr;
};

struct ParsedRequest {
    Request request;
    std::string error; // one line saying what is wrong; empty when request holds

    bool ok() const { return error.empty(); }
};

// arguments: the command line without the program's name.
ParsedRequest parseRequest(std::span<const std::string> arguments);

// The commands an option is taken by.
class CommandSet
{
public:
    constexpr CommandSet(std::initializer_list<Command> commands)
    {
        for (const Command command : commands)
            bits_ |= 1U << static_cast<unsigned>(command);
    }
    constexpr bool has(Command command) const
    {
        return (bits_ >> static_cast<unsigned>(command) & 1U) != 0;
    }

private:
    unsigned bits_ = 0;
};

// What follows an option.
enum class OptionValue {
    None,   // nothing: a switch such as --dry-run
    Path,   // a file's path, as the next word or after "="
    Format, // a patch format's name, as patchFormatNamed reads it
    Text,   // text as it stands, or "@" and a file's path
};

struct OptionsGiven; // what the options of one command line gave, in request.cpp

// One option of the command line. --help, -h and --version are answered before any command.
struct OptionSyntax {
    std::string_view name;      // "--rom"
    std::string_view shortName; // "-o", or empty
    OptionValue value;
    CommandSet commands;
    // Puts the value (empty for a switch) where the request keeps it; why it is refused, or
    // empty.
    std::string (*take)(OptionsGiven& given, std::string_view value);
};

// Every option, in the order the help lists them.
std::span<const OptionSyntax> commandLineOptions();

// The command a word names, such as "apply-ips"; none for any other word.
std::optional<Command> commandNamed(std::string_view word);

// The word a command is given by on the command line, such as "apply".
std::string_view commandWord(Command command);

} // namespace VornicEditor::Cli
