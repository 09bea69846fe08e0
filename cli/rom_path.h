// The ROM image a command works on, as the file to open: the path --rom gives, or file.bin in
// the working directory, made absolute, so that every message about the file says which
// folder was meant. What the user reads on success keeps the path as given.
#pragma once

#include "change/change_targets.h"
#include "cli/request.h"

#include <optional>
#include <string>

namespace VornicEditor::Cli
{

std::string romPathToOpen(const std::optional<std::string>& given);

// Where the change of apply, apply-ips and apply-bps goes: the ROM, --output, --undo-ips and
// --dry-run of the request.
ChangeTargets changeTargetsOf(const Request& request);

} // namespace VornicEditor::Cli
