/*
 * Turns down a patched copy in two steps, a bad output path first and a waiting journal second,
 * and returns an empty outcome when neither stands in the way.
 */
#include "cli/patched_copy.h"

#include "cli/undo_patch.h"
#include "rom/rom_writer.h"
#include "text/display_text.h"

namespace VornicEditor::Cli
{

CommandOutcome patchedCopyProblem(const std::string& outputPath, const std::string& romPath)
{
    if (std::string problem = undoPathProblem(outputPath, romPath, "--output"); !problem.empty())
        return {kExitUsageError, problem};
    // Only a waiting journal stops the copy; every other answer of lookAtJournal passes.
    if (lookAtJournal(romPath).journal == JournalFound::Waiting)
        return {kExitFileError,
                printableName(romPath) +
                    " holds a change that was interrupted, and its journal waits beside it: a copy "
                    "would carry the half-made change. Run " +
                    recoverCommand(romPath) + " first. Nothing was written."};
    return {};
}

} // namespace VornicEditor::Cli
