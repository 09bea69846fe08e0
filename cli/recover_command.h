// `vornic-patch recover [--rom PATH] [--discard]`: a journal left beside the ROM by an
// interrupted change, dealt with on the user's word. Without --discard its old bytes go back
// now, with the checks a change makes first (and a journal of the earlier format too); with
// --discard a journal of this program, whole or torn, is deleted after what it held is
// printed, and the ROM stays as it is.
#pragma once

#include "cli/command_outcome.h"
#include "cli/request.h"

#include <iosfwd>

namespace VornicEditor::Cli
{

CommandOutcome recoverJournal(const Request& request, std::ostream& out);

} // namespace VornicEditor::Cli
