/*
 * Applies one or more patch files to a ROM image as a single change and prints a line for each
 * changed range. runApplyPatches checks the targets, plans the change from all the patches, lands
 * it and hands the result to printLanded; a refusal or failure on the way returns before anything
 * is printed on out. A dry run ends there, and otherwise writeChangeFiles gets the landed change
 * and a callback that words the line for each file. The plan's oneIps flag decides whether the
 * text speaks of records or of ranges.
 */
#include "cli/commands/commands.h"

#include "change/rom_change.h"
#include "change/standard_streams.h"
#include "cli/progress_line.h"
#include "cli/rom_path.h"
#include "cli/text_output.h"
#include "text/display_text.h"

#include <ostream>
#include <vector>

namespace VornicEditor::Cli
{
namespace
{

// "a.ips", "a.ips and b.bps", "a.ips, b.ips and c.bps"
std::string patchList(std::span<const ReadPatch> patches)
{
    std::string text;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        // The separator goes before each name but the first: with three patches, i = 1 adds a
        // comma and i = 2, the last, adds the word.
        if (i > 0)
            text += i + 1 == patches.size() ? " and " : ", ";
        text += patches[i].path == kStandardInputName ? "the patch on standard input"
                                                      : printableName(patches[i].path);
    }
    return text;
}

// Each range's line, then what the change came to: applied, checked, or nothing to write.
void printLanded(std::ostream& out, const ChangeTargets& targets, const PatchChange& change,
                 const LandedChange& landed)
{
    // A UPS patch turns either file into the other: one applied the other way is said so.
    for (const ReadPatch& patch : change.patches) {
        if (patch.ups && patch.xored.reversed)
            out << patchInputName(patch.path)
                << " is taken back: " << printableName(targets.romAsGiven)
                << " has the file it was made to, and gets the one it was made from.\n";
    }
    const RomRangeChanges& changes = landed.rangeChanges;
    std::size_t byteCount = 0;
    // The lines go out a batch at a time: a change of a million records prints a million.
    constexpr std::size_t kBatch = std::size_t{64} * 1024;
    // The buffer is emptied only after a line has been added, so a line can begin with up to
    // kBatch - 1 bytes already held; the extra length leaves room for that one.
    std::vector<char> lines(kBatch + kLongestRangeChangeLine);
    char* end = lines.data();
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // For a lone IPS patch, range i is taken to be record i. The tests below run in an order
        // that reads records[i] only once oneIps is known to be true.
        const RomRangeChange range = changes[i];
        // Whether a record is a run tells only in the line of a range too long to show.
        const bool run = range.after.size() > kChangeLineBytes && change.oneIps &&
                         change.patches[0].ips.records[i].run;
        end = writeRangeChangeLine(end, range, run);
        byteCount += range.after.size();
        // The last range sends out whatever is held, so nothing is left in the buffer after the
        // loop. With no ranges the loop body does not run and nothing is written.
        if (std::size_t(end - lines.data()) >= kBatch || i + 1 == changes.size()) {
            out.write(lines.data(), end - lines.data());
            end = lines.data();
        }
    }
    const std::string romName = printableName(targets.romAsGiven);
    const std::string target = targets.toCopy() ? outputName(targets.copyPath) : romName;
    const std::string patches = patchList(change.patches);
    const std::size_t writes = change.writes().size();
    const std::string what =
        change.oneIps
            ? plural(writes, "record", "records") + " (" + plural(byteCount, "byte", "bytes") + ")"
            : plural(byteCount, "byte", "bytes") + " in " + plural(writes, "range", "ranges");
    if (change.writes().empty() && !targets.toCopy())
        out << "Nothing to write: " << patches
            << (change.oneIps ? " has no records; " : " change nothing; ") << romName
            << " is unchanged.\n";
    else if (targets.dryRun)
        out << "Dry run: " << what << (change.oneIps ? "" : " of " + patches)
            << " checked, nothing written to " << target << ".\n";
    else if (!targets.toCopy())
        out << "Applied " << what << " of " << patches << " to " << romName << ".\n";
}

} // namespace

CommandOutcome runApplyPatches(const Request& request, std::ostream& out)
{
    const ChangeTargets targets = changeTargetsOf(request);
    if (CommandOutcome refusal = checkChangeTargets(targets, request.patchPaths); refusal.failed())
        return refusal;
    PatchChangePlan plan = planPatchChange(targets, request.patchPaths);
    if (plan.refusal.failed())
        return plan.refusal;
    // This has to wait for the plan, which alone tells whether records or ranges are counted. A
    // request without a progress line skips it.
    if (request.progress)
        request.progress->countWritesAs(plan.change.oneIps ? "records" : "ranges");
    LandedChange landed = landPatchChange(plan.change, targets);
    if (landed.outcome.failed())
        return landed.outcome;
    printLanded(out, targets, plan.change, landed);
    if (targets.dryRun)
        return landed.outcome;
    const std::string romName = printableName(targets.romAsGiven);
    const std::string patches = patchList(plan.change.patches);
    return writeChangeFiles(
        targets, landed, !plan.change.writes().empty(), [&](ChangeFile file, std::size_t count) {
            if (file == ChangeFile::Copy)
                out << "Wrote " << outputName(targets.copyPath) << ": " << romName << " with "
                    << patches << " applied, " << plural(count, "byte", "bytes") << "; " << romName
                    << " is unchanged.\n";
            else
                out << undoPatchLine(*targets.undoPath, count);
        });
}

} // namespace VornicEditor::Cli
