// What vornic-patch prints, as text: the catalogue listing, the lines for each write and
// record, and messages flattened into the one line an error gets. The help is in help_text.h.
#pragma once

#include "cli/entry_lookup.h"
#include "formats/ips_encoder.h"
#include "rom/rom_writer.h"
#include "text/display_text.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace VornicEditor::Cli
{

// Both lists: each entry by name and item text, the values it takes and what it writes.
std::string catalogueListing();

// One line per entry: its name, a tab and its item text, for scripts and shell completion.
std::string catalogueNames();

// "Banana Counter (characters:2) = 300"
std::string choiceHeading(const EntryChoice& choice);

// "0xA362  00 00 -> 2C 01": offset, the bytes before and after, in file order.
std::string changeLine(const RomChange& change);

// A range longer than this many bytes is told by its size alone.
inline constexpr std::size_t kChangeLineBytes = 8;

// The same for a range of any length; one longer than kChangeLineBytes by its size alone, and
// the byte it repeats when it is an IPS run-length record (run).
std::string rangeChangeLine(const RomRangeChange& change, bool run);
// The same as a line of a listing, indented by two spaces and with its line break, written at
// to, which has room for kLongestRangeChangeLine: the lines of a change of many ranges.
// Returns where the line ends.
inline constexpr std::size_t kLongestRangeChangeLine =
    2 + 18 + 2 + (3 * kChangeLineBytes) + 4 + (3 * kChangeLineBytes) + 1;
char* writeRangeChangeLine(char* to, const RomRangeChange& change, bool run);

// "Wrote the undo patch undo.ips (2 records).", and its line break; "-" is standard output.
std::string undoPatchLine(const std::string& undoPath, std::size_t records);

// "0xA362  2C 01": where a record starts and its bytes.
std::string recordLine(const IpsRecord& record);

// A message of several lines as one: a line break becomes a space.
std::string oneLine(std::string_view message);

} // namespace VornicEditor::Cli
