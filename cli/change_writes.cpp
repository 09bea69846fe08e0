/*
 * Flattens the writes of all choices into one list, keeping the counts that split it up again.
 */
#include "cli/change_writes.h"

namespace VornicEditor::Cli
{

ChangeWrites writesOf(const std::vector<EntryChoice>& choices)
{
    ChangeWrites result;
    for (const EntryChoice& choice : choices) {
        const std::vector<RomWrite> writes = writesFor(*choice.place.entry, choice.value);
        result.writes.insert(result.writes.end(), writes.begin(), writes.end());
        // Pushed even when 0: printByChoice reads this list by the choice's index.
        result.countPerChoice.push_back(writes.size());
    }
    return result;
}

} // namespace VornicEditor::Cli
