/*
 * Puts back the old bytes of an interrupted change, or deletes its journal, and tells what was
 * done. The options go to recoverRom or discardJournal, and a failed report ends the run before
 * anything is printed. What is printed then depends on the journal state in the report, which is
 * cleared only at the end, once each use of it is over.
 */
#include "cli/commands/commands.h"

#include "cli/progress_line.h"
#include "cli/rom_path.h"
#include "cli/text_output.h"
#include "rom/rom_writer.h"
#include "text/display_text.h"

#include <ostream>

namespace VornicEditor::Cli
{
namespace
{

// Enough lines to see what a journal is about; the rest are counted.
constexpr std::size_t kRangesShown = 20;

// With 25 ranges this prints 20 lines and then "and 5 more writes"; with exactly 20 there is no
// closing line.
void printHeld(std::ostream& out, const Journal& journal, const std::string& journalFile,
               const std::string& rom)
{
    out << journalFile << " held an interrupted change to " << rom << " of "
        << plural(journal.ranges.size(), "write", "writes") << " ("
        << plural(journal.oldBytes.size(), "byte", "bytes") << ")"
        << (journal.version == 1 ? ", from an earlier version of this program" : "") << ":\n";
    for (std::size_t i = 0; i < journal.ranges.size() && i < kRangesShown; ++i)
        out << "  " << journalWriteLine(journal, journal.ranges[i]) << '\n';
    if (journal.ranges.size() > kRangesShown)
        out << "  and " << plural(journal.ranges.size() - kRangesShown, "more write", "more writes")
            << '\n';
}

} // namespace

CommandOutcome runRecover(const Request& request, std::ostream& out)
{
    RomWriteOptions options;
    options.path = romPathToOpen(request.romPath);
    options.leaveHalfChanged = request.leaveHalfChanged;
    options.progress = request.progress;
    RomReport report = request.discard ? discardJournal(options) : recoverRom(options);
    if (!report.ok())
        return {kExitFileError, report.message()};

    // Messages name the ROM as the user gave it, while the file work above used the path from
    // romPathToOpen.
    const std::string romAsGiven = request.romPath.value_or(kRomFileName);
    const std::string rom = printableName(romAsGiven);
    const std::string journalFile = printableName(journalPathFor(romAsGiven));
    CommandOutcome done;
    // A journal that was parsed is shown in full. The other branches go from the most specific
    // reason to the least, so the last one is reached only when neither a read error nor a trouble
    // is set.
    if (report.journal == JournalFound::Discarded) {
        if (report.journalHeld)
            printHeld(out, *report.journalHeld, journalFile, rom);
        else if (report.journalUnread == JournalUnread::Journal)
            out << journalFile << " ("
                << plural(std::size_t(report.journalFileSize), "byte", "bytes")
                << ") could not be read (" << systemErrorText(report.systemError) << ").\n";
        else if (report.journalTrouble != JournalTrouble::None)
            out << journalFile << " ("
                << plural(std::size_t(report.journalFileSize), "byte", "bytes") << ") "
                << report.journalTroubleText() << ".\n";
        else
            out << journalFile << " was cut short before " << rom << " changed.\n";
    }
    if (const std::string outcome = report.recoverOutcome(romAsGiven); !outcome.empty())
        out << outcome << '\n';
    // Only these two states name a file the change landed in; a discarded journal leaves landedIn
    // unset.
    if (report.journal == JournalFound::Recovered || report.journal == JournalFound::Kept)
        done.landedIn = romAsGiven;
    // What became of the journal is said above; a lock that could not be had is told too.
    report.journal = JournalFound::None;
    done.notices = report.notices();
    return done;
}

} // namespace VornicEditor::Cli
