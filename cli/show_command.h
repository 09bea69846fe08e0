// `vornic-patch show`: what the ROM image holds at each entry's offsets, read with read access
// only, as text for people or, with --json, as one JSON document for scripts.
#pragma once

#include "cli/command_outcome.h"
#include "cli/request.h"

#include <iosfwd>

namespace VornicEditor::Cli
{

// Every entry, or those request.names names. A ROM that cannot be opened fails at once; an
// entry whose offsets lie beyond a short ROM is shown with the reason, and fails the command.
CommandOutcome showEntries(const Request& request, std::ostream& out);

} // namespace VornicEditor::Cli
