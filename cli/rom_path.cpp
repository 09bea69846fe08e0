#include "cli/rom_path.h"

#include "files/utf8_path.h"
#include "rom/rom_writer.h"

#include <filesystem>
#include <system_error>

namespace VornicEditor::Cli
{

std::string romPathToOpen(const std::optional<std::string>& given)
{
    const std::string path = given.value_or(kRomFileName);
    // Not normalised: dropping "dir/.." could name another file where dir is a link.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(pathFromUtf8(path), error);
    return error ? path : utf8FromPath(absolute);
}

ChangeTargets changeTargetsOf(const Request& request)
{
    ChangeTargets targets;
    targets.romPath = romPathToOpen(request.romPath);
    targets.romAsGiven = request.romPath.value_or(kRomFileName);
    targets.copyPath = request.outputPath;
    targets.undoPath = request.undoIpsPath;
    targets.dryRun = request.dryRun;
    return targets;
}

} // namespace VornicEditor::Cli
