#include "cli/commands.h"

#include "cli/apply_ips_command.h"
#include "cli/bps_patch.h"
#include "cli/entry_lookup.h"
#include "cli/help_text.h"
#include "cli/patch_messages.h"
#include "formats/ips_encoder.h"
#include "cli/recover_command.h"
#include "cli/request.h"
#include "cli/rom_path.h"
#include "cli/show_command.h"
#include "cli/text_output.h"
#include "cli/undo_patch.h"
#include "cli/whole_file.h"
#include "rom/rom_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ostream>
#include <vector>

namespace VornicEditor::Cli
{
namespace
{

constexpr std::string_view kProgram = "vornic-patch";

// A message's first word is capitalised only when it is a plain word: one that starts with a
// file's name ("p.ips is not an IPS patch") keeps the name as the user typed it.
bool startsWithPlainWord(std::string_view line)
{
    const std::size_t end = std::min(line.find_first_of(" :"), line.size());
    return end > 0 && std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(end),
                                  [](char c) { return c >= 'a' && c <= 'z'; });
}

// Every error line starts alike, the program's name and a capital letter, whichever part of
// the program words the message.
int fail(std::ostream& err, int status, std::string_view message)
{
    std::string line = oneLine(message);
    if (startsWithPlainWord(line))
        line[0] = static_cast<char>(line[0] - 'a' + 'A');
    err << kProgram << ": " << line << '\n';
    return status;
}

// Every write of the choices, in order, and how many of them each choice made.
struct ChangeWrites {
    std::vector<RomWrite> writes;
    std::vector<std::size_t> countPerChoice;
};

ChangeWrites writesOf(const std::vector<EntryChoice>& choices)
{
    ChangeWrites result;
    for (const EntryChoice& choice : choices) {
        const std::vector<RomWrite> writes = writesFor(*choice.place.entry, choice.value);
        result.writes.insert(result.writes.end(), writes.begin(), writes.end());
        result.countPerChoice.push_back(writes.size());
    }
    return result;
}

// Prints each choice's heading with its own lines, taken in turn from one list of lines.
template <typename Item, typename Describe>
void printByChoice(std::ostream& out, const std::vector<EntryChoice>& choices,
                   const ChangeWrites& writes, const std::vector<Item>& items, Describe describe)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        out << choiceHeading(choices[i]) << '\n';
        if (writes.countPerChoice[i] == 0)
            out << "  no writes for this value\n";
        for (std::size_t n = 0; n < writes.countPerChoice[i] && next < items.size(); ++n)
            out << "  " << describe(items[next++]) << '\n';
    }
}

// The notices that go with a change whatever became of it, each on a line of its own.
void printNotices(std::ostream& err, const std::vector<std::string>& notices)
{
    for (const std::string& notice : notices)
        err << kProgram << ": " << oneLine(notice) << '\n';
}

void printFileNotice(std::ostream& err, const FileResult& written)
{
    if (!written.notice.empty())
        printNotices(err, {written.notice});
}

// A change that landed must not be reported as failed because its report could not be
// printed: standard output full, or closed. Says so on its own line, with a status of its own.
int reportOutcome(std::ostream& out, std::ostream& err, const std::string& landed)
{
    errno = 0;
    if (out.flush())
        return kExitDone;
    const int reason = errno;
    out.clear(); // the report is lost; nothing more is tried on it
    return fail(err, kExitReportLost,
                landed + ", but its report could not be written: " +
                    (reason != 0 ? systemErrorText(reason) : "standard output failed"));
}

// A command's end: the writer's notices, then the reason it failed or, when its change
// landed, the check that its report reached the output.
int finish(std::ostream& out, std::ostream& err, const CommandOutcome& outcome)
{
    printNotices(err, outcome.notices);
    if (!outcome.error.empty())
        return fail(err, outcome.status, outcome.error);
    if (!outcome.landedIn.empty())
        return reportOutcome(out, err, "the change landed in " + printableName(outcome.landedIn));
    return outcome.status;
}

int apply(const Request& request, const std::vector<EntryChoice>& choices, std::ostream& out,
          std::ostream& err)
{
    const ChangeWrites change = writesOf(choices);
    RomWriteOptions options;
    options.path = romPathToOpen(request.romPath);
    options.dryRun = request.dryRun;
    if (request.undoIpsPath) {
        if (const std::string problem = undoPathProblem(*request.undoIpsPath, options.path);
            !problem.empty())
            return fail(err, kExitUsageError, problem);
    }
    // One call for all the entries: a failure in any of them leaves the file as it was.
    const RomReport report = writeRom(change.writes, options);
    if (!report.ok())
        return fail(err, kExitFileError, report.message());

    printNotices(err, report.notices());
    printByChoice(out, choices, change, report.changes, changeLine);
    const std::string writes = plural(change.writes.size(), "write", "writes");
    // Success is told with the path as given; only messages about a failure need the folder.
    const std::string rom = printableName(request.romPath.value_or(kRomFileName));
    if (change.writes.empty())
        out << "Nothing to write: " << rom << " is unchanged.\n";
    else if (request.dryRun)
        out << "Dry run: " << writes << " checked, nothing written to " << rom << ".\n";
    else
        out << "Applied " << writes << " to " << rom << ".\n";
    if (request.dryRun)
        // A dry run that a real change would fail fails too, so that a script can ask first.
        return report.wouldFail == RomError::None ? kExitDone : kExitFileError;
    if (request.undoIpsPath) {
        const CommandOutcome undo =
            saveUndoPatch(report.changes, options.path, *request.undoIpsPath, out);
        if (!undo.error.empty())
            return finish(out, err, undo);
        printNotices(err, undo.notices);
    }
    if (change.writes.empty())
        return kExitDone;
    return reportOutcome(out, err, "the change landed in " + rom);
}

int exportIps(const Request& request, const std::vector<EntryChoice>& choices, std::ostream& out,
              std::ostream& err)
{
    const ChangeWrites change = writesOf(choices);
    IpsEncoding encoding = encodeIps(change.writes);
    if (encoding.error == IpsError::NeedsByteBeforeEof && request.romPath) {
        const std::string rom = romPathToOpen(request.romPath);
        const ByteRead read = readByteAt(rom, kIpsByteBeforeEofOffset);
        if (!read.error.empty())
            return fail(err, kExitFileError,
                        "cannot read " + printableName(rom) + ": " + read.error + ". " +
                            printableName(request.outputPath) + " was not written.");
        if (!read.byte)
            return fail(err, kExitFileError,
                        "cannot read the byte at " + hexOffset(kIpsByteBeforeEofOffset) + " of " +
                            printableName(rom) + ": the file has only " +
                            std::to_string(read.size) + " bytes. " +
                            printableName(request.outputPath) + " was not written.");
        encoding = encodeIps(change.writes, read.byte);
    }
    if (!encoding.ok())
        return fail(err, kExitUsageError,
                    ipsErrorText(encoding) + ". " + printableName(request.outputPath) +
                        " was not written.");

    const std::string output = printableName(request.outputPath);
    const FileResult written =
        writeWholeFile(request.outputPath, encoding.bytes, romPathToOpen(request.romPath));
    if (!written.ok())
        return fail(err, kExitFileError,
                    "cannot write " + output + ": " + written.error + ". Nothing was written.");
    printFileNotice(err, written);

    printByChoice(out, choices, change, encoding.records, recordLine);
    out << "Wrote " << plural(encoding.records.size(), "record", "records") << " to " << output
        << ".\n";
    return reportOutcome(out, err, output + " was written");
}

// "1A2B3C4D", as patching programs show a CRC32.
std::string hexCrc(std::uint32_t crc)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
    return text;
}

int exportBps(const Request& request, const std::vector<EntryChoice>& choices, std::ostream& out,
              std::ostream& err)
{
    const ChangeWrites change = writesOf(choices);
    const std::string rom = romPathToOpen(request.romPath);
    const std::string output = printableName(request.outputPath);
    const BpsExport bps = makeBpsPatch(rom, change.writes);
    if (!bps.ok())
        return fail(err, kExitFileError, bps.error + " " + output + " was not written.");

    const FileResult written = writeWholeFile(request.outputPath, bps.patch, rom);
    if (!written.ok())
        return fail(err, kExitFileError,
                    "cannot write " + output + ": " + written.error + ". Nothing was written.");
    printFileNotice(err, written);

    printByChoice(out, choices, change, bps.changes, changeLine);
    out << "Wrote " << output << ": a BPS patch from CRC32 " << hexCrc(bps.sourceCrc)
        << " to CRC32 " << hexCrc(bps.targetCrc) << ".\n";
    return reportOutcome(out, err, output + " was written");
}

} // namespace

int runCommandLine(std::span<const std::string> arguments, std::string_view version,
                   std::ostream& out, std::ostream& err)
{
    const ParsedRequest parsed = parseRequest(arguments);
    if (!parsed.ok())
        return fail(err, kExitUsageError, parsed.error + " (see vornic-patch --help)");
    const Request& request = parsed.request;

    switch (request.command) {
    case Command::Help:
        out << helpText(request.helpTopic);
        return kExitDone;
    case Command::Version:
        out << kProgram << ' ' << version << '\n';
        return kExitDone;
    case Command::List:
        out << (request.namesOnly ? catalogueNames() : catalogueListing());
        return kExitDone;
    case Command::Show:
        return finish(out, err, showEntries(request, out));
    case Command::ApplyIps:
        return finish(out, err, applyIpsPatch(request, out));
    case Command::Recover:
        return finish(out, err, recoverJournal(request, out));
    case Command::Apply:
    case Command::Ips:
    case Command::Bps:
        break;
    }

    const EntryChoices chosen = chooseEntries(request.entries);
    if (!chosen.ok())
        return fail(err, kExitUsageError, chosen.error);
    switch (request.command) {
    case Command::Apply:
        return apply(request, chosen.choices, out, err);
    case Command::Ips:
        return exportIps(request, chosen.choices, out, err);
    case Command::Bps:
        return exportBps(request, chosen.choices, out, err);
    default:
        return kExitDone; // answered above
    }
}

} // namespace VornicEditor::Cli
