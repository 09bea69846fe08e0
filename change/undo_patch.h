// The undo patch of `apply --undo-ips` and `apply-ips --undo-ips`: an IPS patch that puts back
// every byte a change overwrote. The writes that undo it run in reverse order, so that
// overlapping writes unwind to the bytes that stood before the first of them, and what they
// leave is written as few records as IPS allows (ips_encoder.h), as `diff` writes its own. It is
// written only once the change has landed, whole or not at all, like the patch of `ips -o`.
#pragma once

#include "change/change_outcome.h"
#include "rom/rom_writer.h"

#include <cstddef>
#include <span>
#include <string>

namespace VornicEditor
{

struct UndoPatchWritten {
    ChangeOutcome outcome;   // why it was not written, or the notice that goes with it
    bool written = false;    // it is whole under its name, though perhaps not yet durable
    std::size_t records = 0; // how many records it holds
};

// Writes the undo patch of the change that landed in the ROM at romPath to undoPath, "-" for
// standard output.
UndoPatchWritten writeUndoPatch(std::span<const RomChange> landed, const std::string& romPath,
                                const std::string& undoPath);

} // namespace VornicEditor
