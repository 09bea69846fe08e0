// The help vornic-patch prints for --help and `help`, for all of it or for one command.
#pragma once

#include "cli/request.h"

#include <optional>
#include <string>

namespace VornicEditor::Cli
{

// topic: the command to tell about; none for the whole program.
std::string helpText(std::optional<Command> topic = std::nullopt);

} // namespace VornicEditor::Cli
