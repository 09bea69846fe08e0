#include "commands.h"

#include "apply_ips_command.h"
#include "entry_lookup.h"
#include "ips_encoder.h"
#include "request.h"
#include "rom_writer.h"
#include "show_command.h"
#include "text_output.h"
#include "undo_patch.h"
#include "whole_file.h"

#include <cerrno>
#include <ostream>
#include <vector>

namespace VornicEditor::Cli
{
namespace
{

constexpr std::string_view kProgram = "vornic-patch";

int fail(std::ostream& err, int status, std::string_view message)
{
    err << kProgram << ": " << oneLine(message) << '\n';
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

std::string plural(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The notices that go with a change whatever became of it, each on a line of its own.
void printNotices(std::ostream& err, const RomReport& report)
{
    for (const std::string& notice : report.notices())
        err << kProgram << ": " << oneLine(notice) << '\n';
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
    for (const std::string& notice : outcome.notices)
        err << kProgram << ": " << oneLine(notice) << '\n';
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
    options.path = request.romPath.value_or(kRomFileName);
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

    printNotices(err, report);
    printByChoice(out, choices, change, report.changes, changeLine);
    const std::string writes = plural(change.writes.size(), "write", "writes");
    const std::string rom = printableName(options.path);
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
        const CommandOutcome undo = saveUndoPatch(report, options.path, *request.undoIpsPath, out);
        if (!undo.error.empty())
            return finish(out, err, undo);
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
        const ByteRead read = readByteAt(*request.romPath, kIpsByteBeforeEofOffset);
        if (!read.error.empty())
            return fail(err, kExitFileError,
                        "cannot read " + printableName(*request.romPath) + ": " + read.error +
                            ". " + printableName(request.outputPath) + " was not written.");
        if (!read.byte)
            return fail(err, kExitFileError,
                        "cannot read the byte at " + hexOffset(kIpsByteBeforeEofOffset) + " of " +
                            printableName(*request.romPath) + ": the file has only " +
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
        writeWholeFile(request.outputPath, encoding.bytes, request.romPath.value_or(kRomFileName));
    if (!written.ok())
        return fail(err, kExitFileError,
                    "cannot write " + output + ": " + written.error + ". Nothing was written.");

    printByChoice(out, choices, change, encoding.records, recordLine);
    out << "Wrote " << plural(encoding.records.size(), "record", "records") << " to " << output
        << ".\n";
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
        out << helpText();
        return kExitDone;
    case Command::Version:
        out << kProgram << ' ' << version << '\n';
        return kExitDone;
    case Command::List:
        out << catalogueListing();
        return kExitDone;
    case Command::Show:
        return finish(out, err, showEntries(request, out));
    case Command::ApplyIps:
        return finish(out, err, applyIpsPatch(request, out));
    case Command::Apply:
    case Command::Ips:
        break;
    }

    const EntryChoices chosen = chooseEntries(request.entries);
    if (!chosen.ok())
        return fail(err, kExitUsageError, chosen.error);
    if (request.command == Command::Apply)
        return apply(request, chosen.choices, out, err);
    return exportIps(request, chosen.choices, out, err);
}

} // namespace VornicEditor::Cli
