#include "change/change_targets.h"

#include "change/same_file.h"
#include "change/standard_streams.h"
#include "files/whole_file.h"
#include "rom/rom_writer.h"
#include "text/display_text.h"

#include <string_view>
#include <utility>

namespace VornicEditor
{
namespace
{

constexpr const char* kNothingWritten = " Nothing was written.";

// "--output x.bin is the ROM image itself; name another file"
std::string romItself(std::string_view option, const std::string& path)
{
    return std::string(option) + " " + path + " is the ROM image itself; name another file";
}

ChangeOutcome outputProblem(std::string_view option, const std::string& path,
                            const std::string& romPath)
{
    std::string refusal;
    if (path != kStandardInputName)
        refusal = wholeFileRefusal(path, romPath);
    else if (const std::string problem = standardOutputProblem(); !problem.empty())
        refusal = std::string(kStandardOutputText) + " " + problem;
    if (refusal.empty())
        return {};
    return {kExitFileError, std::string(option) + " " + printableName(path) +
                                " cannot be written: " + refusal + "." + kNothingWritten};
}

// The outputs and the names of their options, the copy first.
using NamedOutput = std::pair<const char*, std::string>;

ChangeOutcome clashWithPatches(std::span<const NamedOutput> outputs,
                               std::span<const std::string> patchPaths)
{
    for (const std::string& patch : patchPaths) {
        for (const auto& [option, written] : outputs) {
            if (!written.empty() && patch != kStandardInputName && namesSameFile(written, patch))
                return {kExitUsageError, std::string(option) + " " + printableName(written) +
                                             " is the patch " + printableName(patch) +
                                             " itself; name another file." + kNothingWritten};
        }
    }
    return {};
}

} // namespace

ChangeOutcome checkChangeTargets(const ChangeTargets& targets,
                                 std::span<const std::string> patchPaths)
{
    const std::string undoPath = targets.undoPath.value_or("");
    if (targets.toCopy() && namesSameFile(targets.copyPath, targets.romPath))
        return {kExitUsageError, romItself("--output", targets.copyPath)};
    if (!undoPath.empty() && namesSameFile(undoPath, targets.romPath))
        return {kExitUsageError, romItself("--undo-ips", undoPath)};
    // Two outputs on standard output would run into one another as surely as in one file.
    if (targets.toCopy() && !undoPath.empty() &&
        (undoPath == targets.copyPath || namesSameFile(undoPath, targets.copyPath)))
        return {kExitUsageError, "--undo-ips and --output name the same file, " +
                                     printableName(targets.copyPath) + "." + kNothingWritten};
    // In place, the ROM is written too, and is no more a patch than the other outputs are.
    const NamedOutput outputs[] = {{"--output", targets.copyPath},
                                   {"--undo-ips", undoPath},
                                   {"the ROM image", targets.toCopy() ? "" : targets.romAsGiven}};
    if (ChangeOutcome clash = clashWithPatches(outputs, patchPaths); clash.failed())
        return clash;
    // Such a ROM is part old and part new until its journal is put back, and a copy of it
    // would carry that.
    if (targets.toCopy() && lookAtJournal(targets.romPath).journal == JournalFound::Waiting)
        return {kExitFileError,
                printableName(targets.romPath) +
                    " holds a change that was interrupted, and its journal waits beside it: a copy "
                    "would carry the half-made change. Run " +
                    recoverCommand(targets.romPath) + " first." + kNothingWritten};
    // A copy that cannot be written is told when it is written, and leaves the ROM as it was
    // anyway; on standard output it is refused with the undo patch, before anything is read.
    if (targets.copyPath == kStandardInputName)
        if (ChangeOutcome problem = outputProblem("--output", targets.copyPath, targets.romPath);
            problem.failed())
            return problem;
    if (!undoPath.empty())
        return outputProblem("--undo-ips", undoPath, targets.romPath);
    return {};
}

} // namespace VornicEditor
