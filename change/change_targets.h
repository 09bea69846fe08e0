// Where a change goes and what it leaves besides: the ROM it changes in place, or a patched
// copy of it with the ROM only read, and an undo patch. checkChangeTargets is the first step
// of every change (rom_change.h): what it refuses, it refuses before a file is read or a byte
// moves, so that no change lands without a file the user asked for, and no file the change
// writes takes the place of the ROM, a patch it reads, or another of its outputs.
#pragma once

#include "change/change_outcome.h"
#include "rom/rom_progress.h"

#include <optional>
#include <span>
#include <string>

namespace VornicEditor
{

struct ChangeTargets {
    std::string romPath;    // the ROM as it is opened (absolute), for messages about a failure
    std::string romAsGiven; // the ROM as the user named it, for what success says
    std::string copyPath;   // a patched copy, "-" for standard output; empty: in place
    std::optional<std::string> undoPath{}; // the undo patch, "-" for standard output
    bool dryRun = false;                   // check and read, write nothing
    // A copy of a BPS patch's target is made though the ROM's or the target's CRC-32 is not the
    // patch's, at the user's word; each check left out is told.
    bool ignoreChecksum = false;
    // Told how far the writer's reads and writes have come; nullptr: no one asks.
    RomProgress* progress = nullptr;

    bool toCopy() const { return !copyPath.empty(); }
};

// Refused before the first byte, each with what to do: an output naming the ROM, a patch of
// patchPaths or the other output, status 2; a copy of a ROM whose interrupted change waits in
// its journal, an output that cannot be written (a missing folder, a folder or a FIFO at its
// name, a link the system would not follow, standard output closed, full or a pipe that
// nothing reads), status 1. No error when the change may go on.
ChangeOutcome checkChangeTargets(const ChangeTargets& targets,
                                 std::span<const std::string> patchPaths = {});

} // namespace VornicEditor
