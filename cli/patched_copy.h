// The checks of --output NEW on apply, apply-ips and apply-bps before anything is read: NEW is
// not the ROM image, and the ROM holds no change that a crash cut short. Such a ROM is part
// old and part new until its journal is put back, and a copy of it would carry that.
#pragma once

#include "cli/command_outcome.h"

#include <string>

namespace VornicEditor::Cli
{

// No error when the copy may be made; otherwise the reason, with what to do: status 2 for NEW
// naming the ROM, 1 for the journal.
CommandOutcome patchedCopyProblem(const std::string& outputPath, const std::string& romPath);

} // namespace VornicEditor::Cli
