#include "cli/rom_path.h"

#include "rom/rom_writer.h"
#include "rom/system_path.h"

namespace VornicEditor::Cli
{

std::string romPathToOpen(const std::optional<std::string>& given)
{
    return fullPath(given.value_or(kRomFileName));
}

} // namespace VornicEditor::Cli
