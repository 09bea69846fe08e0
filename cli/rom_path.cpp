/*
 * Works out which ROM file a request means, with kRomFileName when none is given, and copies the
 * request's settings for a change into a ChangeTargets.
 */
#include "cli/rom_path.h"

#include "cli/progress_line.h"

#include "rom/rom_writer.h"
#include "rom/system_path.h"

namespace VornicEditor::Cli
{

std::string romPathToOpen(const std::optional<std::string>& given)
{
    return fullPath(given.value_or(kRomFileName));
}

ChangeTargets changeTargetsOf(const Request& request)
{
    ChangeTargets targets;
    targets.romPath = romPathToOpen(request.romPath);
    // The same fallback as in romPathToOpen but without fullPath, so this stays as typed.
    targets.romAsGiven = request.romPath.value_or(kRomFileName);
    targets.copyPath = request.outputPath;
    targets.undoPath = request.undoIpsPath;
    targets.dryRun = request.dryRun;
    targets.ignoreChecksum = request.ignoreChecksum;
    targets.progress = request.progress;
    return targets;
}

} // namespace VornicEditor::Cli
