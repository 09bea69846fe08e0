/*
 * Resolves the entries named in a request into one change to a ROM image and reports how it went.
 * The entries are chosen first, then the target files are checked, and only then does
 * landEntryChange run; a failure at any of these steps returns its outcome with nothing printed on
 * out. A dry run stops after its summary, while a real run goes on to writeChangeFiles with a
 * callback that words the line for each file.
 */
#include "cli/commands/commands.h"

#include "change/rom_change.h"
#include "change/standard_streams.h"
#include "cli/change_writes.h"
#include "cli/rom_path.h"
#include "cli/text_output.h"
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
    const ChangeTargets targets = changeTargetsOf(request);
    if (CommandOutcome refusal = checkChangeTargets(targets); refusal.failed())
        return refusal;
    // One call for all the entries: a failure in any of them leaves the file as it was.
    LandedChange landed = landEntryChange(change.writes, targets);
    if (landed.outcome.failed())
        return landed.outcome;

    printByChoice(out, chosen.choices, change, landed.entryChanges, changeLine);
    const std::string writes = plural(change.writes.size(), "write", "writes");
    // Success is told with the path as given; only messages about a failure need the folder.
    const std::string rom = printableName(targets.romAsGiven);
    const std::string target = targets.toCopy() ? outputName(targets.copyPath) : rom;
    // An empty change counts as nothing to do only in place, since a copy is wanted even without
    // writes. For a copy that is no dry run none of these branches prints: its line comes from the
    // callback below.
    if (change.writes.empty() && !targets.toCopy())
        out << "Nothing to write: " << rom << " is unchanged.\n";
    else if (targets.dryRun)
        out << "Dry run: " << writes << " checked, nothing written to " << target << ".\n";
    else if (!targets.toCopy())
        out << "Applied " << writes << " to " << rom << ".\n";
    if (targets.dryRun)
        return landed.outcome;
    return writeChangeFiles(targets, landed, !change.writes.empty(),
                            [&](ChangeFile file, std::size_t count) {
                                if (file == ChangeFile::Copy)
                                    out << "Wrote " << target << ": " << rom << " with " << writes
                                        << " applied; " << rom << " is unchanged.\n";
                                else
                                    out << undoPatchLine(*targets.undoPath, count);
                            });
}

} // namespace VornicEditor::Cli
