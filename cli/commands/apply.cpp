#include "cli/commands/commands.h"

#include "cli/change_writes.h"
#include "cli/rom_path.h"
#include "cli/text_output.h"
#include "cli/undo_patch.h"
#include "rom/rom_writer.h"
#include "text/display_text.h"

#include <ostream>

namespace VornicEditor::Cli
{

CommandOutcome runApply(const Request& request, std::ostream& out)
{
    const EntryChoices chosen = chooseEntries(request.entries);
    if (!chosen.ok())
        return {kExitUsageError, chosen.error};
    const ChangeWrites change = writesOf(chosen.choices);
    RomWriteOptions options;
    options.path = romPathToOpen(request.romPath);
    options.dryRun = request.dryRun;
    if (request.undoIpsPath) {
        if (const std::string problem = undoPathProblem(*request.undoIpsPath, options.path);
            !problem.empty())
            return {kExitUsageError, problem};
    }
    // One call for all the entries: a failure in any of them leaves the file as it was.
    const RomReport report = writeRom(change.writes, options);
    if (!report.ok())
        return {kExitFileError, report.message()};

    CommandOutcome done;
    done.notices = report.notices();
    printByChoice(out, chosen.choices, change, report.changes, changeLine);
    const std::string writes = plural(change.writes.size(), "write", "writes");
    // Success is told with the path as given; only messages about a failure need the folder.
    const std::string romAsGiven = request.romPath.value_or(kRomFileName);
    const std::string rom = printableName(romAsGiven);
    if (change.writes.empty())
        out << "Nothing to write: " << rom << " is unchanged.\n";
    else if (request.dryRun)
        out << "Dry run: " << writes << " checked, nothing written to " << rom << ".\n";
    else
        out << "Applied " << writes << " to " << rom << ".\n";
    if (request.dryRun) {
        // A dry run that a real change would fail fails too, so that a script can ask first.
        if (report.wouldFail != RomError::None)
            done.status = kExitFileError;
        return done;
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
    if (!change.writes.empty())
        done.landedIn = romAsGiven;
    return done;
}

} // namespace VornicEditor::Cli
