// What the user asked vornic-patch to do, read from the command line before any file is
// touched. parseRequest only sorts the arguments into a Request; whether a name means an
// entry and whether a value fits it is for entry_lookup.h, which knows the catalogue.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace VornicEditor::Cli
{

enum class Command {
    List,     // show both lists of the catalogue
    Apply,    // write the entries into the ROM image as one change
    Ips,      // write the entries' writes as an IPS patch file
    Show,     // say what the ROM image holds at the entries' offsets
    ApplyIps, // apply an IPS patch file to the ROM image as one change
    Help,     // --help, anywhere on the line
    Version,  // --version, anywhere on the line
};

// One ENTRY VALUE pair as typed.
struct EntryArgument {
    std::string entry;
    std::string value;
};

struct Request {
    Command command = Command::Help;
    std::optional<std::string> romPath; // --rom; apply falls back to file.bin
    std::string outputPath;             // -o, ips only
    bool dryRun = false;                // --dry-run, apply and apply-ips
    std::vector<EntryArgument> entries;
    bool json = false;                      // --json, show only
    std::optional<std::string> undoIpsPath; // --undo-ips, apply and apply-ips
    std::vector<std::string> names;         // show: the entries to show, all when empty
    std::string patchPath;                  // apply-ips: the IPS patch to apply
};

struct ParsedRequest {
    Request request;
    std::string error; // one line saying what is wrong; empty when request holds

    bool ok() const { return error.empty(); }
};

// arguments: the command line without the program's name.
ParsedRequest parseRequest(std::span<const std::string> arguments);

} // namespace VornicEditor::Cli
