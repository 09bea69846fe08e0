#include "cli/commands/commands.h"

#include "cli/change_writes.h"
#include "cli/patch_file.h"
#include "cli/patched_copy.h"
#include "cli/rom_path.h"
#include "cli/standard_input.h"
#include "cli/text_output.h"
#include "cli/undo_patch.h"
#include "files/read_whole_file.h"
#include "rom/rom_writer.h"
#include "text/display_text.h"

#include <algorithm>
#include <ostream>

namespace VornicEditor::Cli
{

// Too long: it goes once every apply command takes one change path.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
CommandOutcome runApply(const Request& request, std::ostream& out)
{
    const EntryChoices chosen = chooseEntries(request.entries);
    if (!chosen.ok())
        return {kExitUsageError, chosen.error};
    const ChangeWrites change = writesOf(chosen.choices);
    RomWriteOptions options;
    options.path = romPathToOpen(request.romPath);
    // A patched copy: the writes are checked and their old bytes read as for a dry run, and
    // the ROM, read whole, is changed in memory and written to the new file; it stays as it is.
    const bool toCopy = !request.outputPath.empty();
    options.dryRun = request.dryRun || toCopy;
    if (toCopy) {
        if (CommandOutcome problem = patchedCopyProblem(request.outputPath, options.path);
            !problem.error.empty())
            return problem;
    }
    if (request.undoIpsPath) {
        if (const std::string problem = undoPathProblem(*request.undoIpsPath, options.path);
            !problem.empty())
            return {kExitUsageError, problem};
        if (CommandOutcome problem = undoPatchFileProblem(*request.undoIpsPath, options.path);
            !problem.error.empty())
            return problem;
    }
    // One call for all the entries: a failure in any of them leaves the file as it was.
    const RomReport report = writeRom(change.writes, options);
    if (!report.ok())
        return {kExitFileError, report.message()};

    CommandOutcome done;
    done.notices = report.notices();
    WholeFileRead copy;
    if (toCopy && !request.dryRun) {
        copy = readWholeFile(options.path);
        if (!copy.ok())
            return {kExitFileError, "cannot read " + printableName(options.path) + ": " +
                                        copy.error + ". Nothing was written."};
        for (const RomChange& landed : report.changes) {
            if (std::size_t(landed.offset) + std::size_t(landed.byteCount) > copy.bytes.size())
                return {kExitFileError, printableName(options.path) +
                                            " changed while it was read. Nothing was written."};
            std::copy_n(landed.after.begin(), landed.byteCount, copy.bytes.begin() + landed.offset);
        }
    }
    printByChoice(out, chosen.choices, change, report.changes, changeLine);
    const std::string writes = plural(change.writes.size(), "write", "writes");
    // Success is told with the path as given; only messages about a failure need the folder.
    const std::string romAsGiven = request.romPath.value_or(kRomFileName);
    const std::string rom = printableName(romAsGiven);
    const std::string target = toCopy ? outputName(request.outputPath) : rom;
    if (change.writes.empty() && !toCopy)
        out << "Nothing to write: " << rom << " is unchanged.\n";
    else if (request.dryRun)
        out << "Dry run: " << writes << " checked, nothing written to " << target << ".\n";
    else if (!toCopy)
        out << "Applied " << writes << " to " << rom << ".\n";
    if (request.dryRun) {
        // A dry run that a real change would fail fails too, so that a script can ask first.
        if (report.wouldFail != RomError::None)
            done.status = kExitFileError;
        return done;
    }
    if (toCopy) {
        CommandOutcome written = writePatchFile(request.outputPath, copy.bytes, options.path);
        if (!written.error.empty()) {
            written.notices.insert(written.notices.begin(), done.notices.begin(),
                                   done.notices.end());
            return written;
        }
        out << "Wrote " << target << ": " << rom << " with " << writes << " applied; " << rom
            << " is unchanged.\n";
        written.notices.insert(written.notices.begin(), done.notices.begin(), done.notices.end());
        done = written;
    }
    if (request.undoIpsPath) {
        CommandOutcome undo =
            saveUndoPatch(report.changes, options.path, *request.undoIpsPath, out);
        done.notices.insert(done.notices.end(), undo.notices.begin(), undo.notices.end());
        if (!undo.error.empty()) {
            undo.notices = done.notices;
            return undo;
        }
    }
    if (!change.writes.empty() && !toCopy)
        done.landedIn = romAsGiven;
    return done;
}

} // namespace VornicEditor::Cli
