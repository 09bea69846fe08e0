/*
 * Answers the help command by streaming the text for the requested topic.
 */
#include "cli/commands/commands.h"

#include "cli/help_text.h"

#include <ostream>

namespace VornicEditor::Cli
{

CommandOutcome runHelp(const Request& request, std::ostream& out)
{
    out << helpText(request.helpTopic);
    return {};
}

} // namespace VornicEditor::Cli
