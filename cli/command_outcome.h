// What one of vornic-patch's commands hands back to the dispatch: the outcome of a change's
// steps (change/change_outcome.h), which every command shares. The command prints its own
// output; the dispatch prints the reason with the program's name.
#pragma once

#include "change/change_outcome.h"

namespace VornicEditor::Cli
{

using CommandOutcome = ChangeOutcome;
using VornicEditor::ExitStatus;
using VornicEditor::kExitDone;
using VornicEditor::kExitFileError;
using VornicEditor::kExitReportLost;
using VornicEditor::kExitUsageError;

} // namespace VornicEditor::Cli
