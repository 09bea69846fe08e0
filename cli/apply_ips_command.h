// `vornic-patch apply-ips PATCH`: an IPS patch applied to the ROM image with the guarantees of
// `apply`. The whole patch is read and every record checked, against the format and against
// the ROM's size (the ROM is never made longer), before the first byte moves; then all its
// records go to the ROM writer as one change, which lands whole or not at all.
#pragma once

#include "cli/command_outcome.h"
#include "cli/request.h"

#include <iosfwd>

namespace VornicEditor::Cli
{

CommandOutcome applyIpsPatch(const Request& request, std::ostream& out);

} // namespace VornicEditor::Cli
