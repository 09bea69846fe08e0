// Turns the ENTRY VALUE pairs of the command line into catalogue entries and patch values.
// An entry is named by its list and position ("characters:2", "physics:0", as `list` shows)
// or by its item text as the window lists it, forgiving what a user typing it gets wrong
// without meaning another entry: case, spaces around it and a missing final period. A name
// that still means nothing is answered with the names closest to it. A value is a whole
// number in decimal digits, from 0 to the largest the entry takes.
#pragma once

#include "cli/request.h"
#include "patch/catalogue.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VornicEditor::Cli
{

// An entry together with where it stands, for messages and the listing.
struct EntryPlace {
    PatchList list;
    int index;
    const PatchEntry* entry;
};

// One pair, checked: the entry and the value to apply it with.
struct EntryChoice {
    EntryPlace place;
    std::int32_t value;
};

struct EntryChoices {
    std::vector<EntryChoice> choices; // in the order given
    std::string error;                // one line about the first pair that is wrong

    bool ok() const { return error.empty(); }
};

// "characters:2", the name an entry goes by on the command line.
std::string entryName(PatchList list, int index);

// The entry a name stands for, or nullopt when it stands for none.
std::optional<EntryPlace> findEntryNamed(std::string_view name);

// For a name that stands for no entry: the names it may have been meant as, closest first
// and at most three; empty when none is close, and for "characters:N" with no such N, which
// the list's range answers better than a guess.
std::vector<std::string> suggestedNames(std::string_view name);

// Why a name stands for no entry, in one line: the valid range of a list's indexes, the
// closest names, or else the forms an entry's name takes.
std::string unknownEntryText(std::string_view name);

// The largest value the entry takes: the maximum it sets in the window, or
// kLargestPatchValue, the largest the window's number box ever holds, when it sets none.
std::int32_t largestValueOf(const PatchEntry& entry);

// The value a text stands for, when it is decimal digits only, or hexadecimal ones after "0x"
// or "$", and at most largest.
std::optional<std::int32_t> parseValue(std::string_view text, std::int32_t largest);

EntryChoices chooseEntries(std::span<const EntryArgument> arguments);

} // namespace VornicEditor::Cli
