#include "cli/journal_bound.h"

#include "rom/rom_journal.h"

namespace VornicEditor::Cli
{

bool fitsAJournal(std::uint64_t records, std::uint64_t bytes, std::int64_t romSize)
{
    // The size of the journal of such a change, as the writer makes it (rom_journal.h).
    const Journal empty;
    const std::uint64_t size =
        static_cast<std::uint64_t>(encodedSizeOf(empty)) + 16 * records + 2 * bytes;
    return size <= static_cast<std::uint64_t>(largestJournalFor(romSize));
}

} // namespace VornicEditor::Cli
