// Taking a change back, and making it again. A change that landed is known by its RomChanges:
// every write's range with the bytes it held before and after, in the order written. Putting
// the "before" bytes back in reverse order undoes it even where its writes overlap: the
// first write's old bytes land last. Each step can also name the bytes its ranges must hold
// first, so that an undo or a redo is refused when another program changed them meanwhile.
#pragma once

#include "rom/rom_writer.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace VornicEditor
{

// The writes that put back what the change overwrote: its ranges in reverse order, each with
// the bytes it held before.
std::vector<RomWrite> undoWrites(std::span<const RomChange> changes);

// The change's own writes again, in order, each with the bytes it wrote.
std::vector<RomWrite> redoWrites(std::span<const RomChange> changes);

// For each write, the bytes its range holds once the whole change has landed: what an undo
// expects to find.
std::vector<std::array<std::uint8_t, 4>> bytesAfterChange(std::span<const RomChange> changes,
                                                          std::span<const RomWrite> writes);

// For each write, the bytes its range held before the change: what a redo expects to find.
std::vector<std::array<std::uint8_t, 4>> bytesBeforeChange(std::span<const RomChange> changes,
                                                           std::span<const RomWrite> writes);

} // namespace VornicEditor
