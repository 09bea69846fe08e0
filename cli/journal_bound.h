// Whether a change of so many records (or ranges) and bytes can be held by a journal of the
// ROM at all, worked out from what a patch declares before a byte of it is made. The writer
// refuses a larger change anyway; asking first keeps a small patch that declares much from
// taking the memory of it.
#pragma once

#include <cstdint>

namespace VornicEditor::Cli
{

bool fitsAJournal(std::uint64_t records, std::uint64_t bytes, std::int64_t romSize);

} // namespace VornicEditor::Cli
