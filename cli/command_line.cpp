#include "cli/command_line.h"

#include "cli/commands/commands.h"
#include "cli/text_output.h"
#include "rom/rom_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <ostream>
#include <utility>

namespace VornicEditor::Cli
{
namespace
{

constexpr std::string_view kProgram = "vornic-patch";

// A message's first word is capitalised only when it is a plain word: one that starts with a
// file's name ("p.ips is not an IPS patch") keeps the name as the user typed it.
bool startsWithPlainWord(std::string_view line)
{
    const std::size_t end = std::min(line.find_first_of(" :"), line.size());
    return end > 0 && std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(end),
                                  [](char c) { return c >= 'a' && c <= 'z'; });
}

// Every error line starts alike, the program's name and a capital letter, whichever part of
// the program words the message.
int fail(std::ostream& err, int status, std::string_view message)
{
    std::string line = oneLine(message);
    if (startsWithPlainWord(line))
        line[0] = static_cast<char>(line[0] - 'a' + 'A');
    err << kProgram << ": " << line << '\n';
    return status;
}

// The notices that go with a change whatever became of it, each on a line of its own.
void printNotices(std::ostream& err, const std::vector<std::string>& notices)
{
    for (const std::string& notice : notices)
        err << kProgram << ": " << oneLine(notice) << '\n';
}

// A change that landed must not be reported as failed because its report could not be
// printed: standard output full, or closed. Says so on its own line, with a status of its own.
int reportOutcome(std::ostream& out, std::ostream& err, const std::string& landed)
{
    errno = 0;
    if (out.flush())
        return kExitDone;
    const int reason = errno;
    out.clear(); // the report is lost; nothing more is tried on it
    return fail(err, kExitReportLost,
                landed + ", but its report could not be written: " +
                    (reason != 0 ? systemErrorText(reason) : "standard output failed"));
}

// A command's end: the writer's notices, then the reason it failed or, when its change
// landed, the check that its report reached the output.
int finish(std::ostream& out, std::ostream& err, const CommandOutcome& outcome)
{
    printNotices(err, outcome.notices);
    if (!outcome.error.empty())
        return fail(err, outcome.status, outcome.error);
    if (!outcome.landedIn.empty())
        return reportOutcome(out, err, "the change landed in " + printableName(outcome.landedIn));
    if (!outcome.wroteFile.empty())
        return reportOutcome(out, err, printableName(outcome.wroteFile) + " was written");
    return outcome.status;
}

using RunCommand = CommandOutcome (*)(const Request&, std::ostream&);

// Which function runs each command. --version is answered apart: it needs the program's
// version, which no command is given.
constexpr std::array<std::pair<Command, RunCommand>, 11> kCommands{{
    {Command::List, runList},
    {Command::Show, runShow},
    {Command::Info, runInfo},
    {Command::Apply, runApply},
    {Command::ApplyIps, runApplyPatches},
    {Command::ApplyBps, runApplyPatches},
    {Command::Ips, runIps},
    {Command::Bps, runBps},
    {Command::Diff, runDiff},
    {Command::Recover, runRecover},
    {Command::Help, runHelp},
}};

} // namespace

int runCommandLine(std::span<const std::string> arguments, std::string_view version,
                   std::ostream& out, std::ostream& err, ProgressLine* progress)
{
    ParsedRequest parsed = parseRequest(arguments);
    if (!parsed.ok())
        return fail(err, kExitUsageError, parsed.error + " (see vornic-patch --help)");
    parsed.request.progress = progress;
    const Request& request = parsed.request;
    if (request.command == Command::Version) {
        out << kProgram << ' ' << version << '\n';
        return kExitDone;
    }
    const auto command = std::find_if(kCommands.begin(), kCommands.end(), [&](const auto& row) {
        return row.first == request.command;
    });
    if (command == kCommands.end())
        return kExitDone;
    // A file written to standard output has it to itself: the report goes to standard error.
    const bool outputIsStandardOutput =
        request.outputPath == "-" || request.undoIpsPath.value_or("") == "-";
    std::ostream& report = outputIsStandardOutput ? err : out;
    try {
        return finish(report, err, command->second(request, report));
    } catch (const std::bad_alloc&) {
        // A patch or a change too large for this machine's memory: said, not a crash. The ROM
        // writer allocates what a change needs before its first byte moves.
        return fail(err, kExitFileError, "there is not enough memory for this command.");
    }
}

} // namespace VornicEditor::Cli
