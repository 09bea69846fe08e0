// The writes of the entries a command line chose, as apply, ips and bps all make them, and
// their report: each choice's heading with the lines of its own writes.
#pragma once

#include "cli/entry_lookup.h"
#include "cli/text_output.h"
#include "rom/rom_writer.h"

#include <cstddef>
#include <ostream>
#include <vector>

namespace VornicEditor::Cli
{

// Every write of the choices, in order, and how many of them each choice made.
struct ChangeWrites {
    std::vector<RomWrite> writes;
    std::vector<std::size_t> countPerChoice;
};

ChangeWrites writesOf(const std::vector<EntryChoice>& choices);

// Prints each choice's heading with its own lines, taken in turn from one list of lines.
template <typename Item, typename Describe>
void printByChoice(std::ostream& out, const std::vector<EntryChoice>& choices,
                   const ChangeWrites& writes, const std::vector<Item>& items, Describe describe)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        out << choiceHeading(choices[i]) << '\n';
        if (writes.countPerChoice[i] == 0)
            out << "  no writes for this value\n";
        for (std::size_t n = 0; n < writes.countPerChoice[i] && next < items.size(); ++n)
            out << "  " << describe(items[next++]) << '\n';
    }
}

} // namespace VornicEditor::Cli
