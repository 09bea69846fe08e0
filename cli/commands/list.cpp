/*
 * Prints the catalogue's names when namesOnly is set, and its listing otherwise.
 */
#include "cli/commands/commands.h"

#include "cli/text_output.h"

#include <ostream>

namespace VornicEditor::Cli
{

CommandOutcome runList(const Request& request, std::ostream& out)
{
    out << (request.namesOnly ? catalogueNames() : catalogueListing());
    return {};
}

} // namespace VornicEditor::Cli
