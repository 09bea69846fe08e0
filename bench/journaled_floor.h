// The least a journaled change of some ranges could do, which the apply benchmarks measure
// the program against: read the old bytes, write a journal of old and new bytes once and sync
// it and its folder, write each range with one call, sync the ROM.
#pragma once

#include <cstdint>
#include <vector>

namespace VornicEditor::Bench
{

struct FloorRange {
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

// A floor's journal: its bytes written once to a new file, synced, and its folder synced.
void writeFloorJournal(const std::vector<std::uint8_t>& journal);

// The change, on the ROM open as ROM, with its journal in the working directory.
void journaledFloor(int rom, const std::vector<FloorRange>& ranges);

// The least the same change could do with close ranges merged: the ROM read whole and its
// CRC-32 taken, the ranges applied to it in memory, ranges at most 64 bytes apart merged into
// one span, one journal write of every span's old and new bytes with the same syncs, a write
// per span, the ROM's sync.
void mergedJournaledFloor(int rom, const std::vector<FloorRange>& ranges);

// Its part from the merging on, for a caller that holds the ROM's bytes before and after.
void mergedJournaledFloor(int rom, const std::vector<FloorRange>& ranges,
                          const std::vector<std::uint8_t>& before,
                          const std::vector<std::uint8_t>& after);

} // namespace VornicEditor::Bench
