// The undo patch of `apply --undo-ips` and `apply-ips --undo-ips`: an IPS patch that puts back
// every byte a change overwrote. The writes that undo it run in reverse order, so that
// overlapping writes unwind to the bytes that stood before the first of them, and what they
// leave is written as few records as IPS allows (ips_encoder.h), as `diff` writes its own. It is
// written only once the change has landed, whole or not at all, like the patch of `ips -o`.
#pragma once

#include "cli/command_outcome.h"
#include "rom/rom_writer.h"

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace VornicEditor::Cli
{

// Checked before the change: the undo patch (or the patched copy, option naming which) must
// not take the ROM's place. Empty when fine.
std::string undoPathProblem(const std::string& undoPath, const std::string& romPath,
                            std::string_view option = "--undo-ips");

// Checked before the change too, so that no change is made without the undo patch asked for:
// why the undo patch's file could not be written (a missing folder, a folder or a FIFO at its
// name, a link the system would not follow), with status 1. An empty error when fine, and for
// standard output, which only the write itself can tell.
CommandOutcome undoPatchFileProblem(const std::string& undoPath, const std::string& romPath);

// Writes the undo patch of the change that landed and says so on out.
CommandOutcome saveUndoPatch(std::span<const RomChange> landed, const std::string& romPath,
                             const std::string& undoPath, std::ostream& out);

} // namespace VornicEditor::Cli
