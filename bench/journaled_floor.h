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

// The change, on the ROM open as ROM, with its journal in the working directory.
void journaledFloor(int rom, const std::vector<FloorRange>& ranges);

} // namespace VornicEditor::Bench
