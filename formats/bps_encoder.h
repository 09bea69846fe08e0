// BPS, the patch format that carries checksums: "BPS1", the sizes of the source and the
// target and of the metadata as numbers of 7 bits a byte, the metadata, then actions that
// build the target from start to end, then the CRC32 of the source, of the target and of the
// patch up to that last checksum, each 4 bytes, little-endian. A patcher checks the source's
// CRC32 before it writes a byte, so a patch never lands on another ROM unnoticed, and the
// target's after, so a wrong result does not pass either.
//
// The four actions each build the next bytes of the target: SourceRead from the source at
// the same place, TargetRead from bytes the patch carries, SourceCopy from the source at a
// place of its own (data that moved), and TargetCopy from the target built so far (runs and
// repeats). The encoder picks, at each place, the action that builds the most bytes for the
// fewest patch bytes, with what bps_encoder.cpp's cost model counts; bytes no action builds
// cheaper than carrying them are carried. It reads no file and writes none.
#pragma once

#include "checksum/checksums.h"
#include "formats/patch_merge.h"
#include "rom/rom_progress.h"

#include <cstdint>
#include <span>
#include <vector>

namespace VornicEditor
{

// The patch that turns source into target. Sizes may differ. metadata: bytes the patch
// carries for people and tools (BPS suggests UTF-8 text), none by default. progress, when
// given, is told the target's bytes compared (RomStage::Comparing), once the index is built.
std::vector<std::uint8_t> encodeBps(std::span<const std::uint8_t> source,
                                    std::span<const std::uint8_t> target,
                                    std::span<const std::uint8_t> metadata = {},
                                    RomProgress* progress = nullptr);

// A patch that turns source into the source with the merged writes over it (all inside the
// source). The writes of a catalogue entry are a few bytes each, so it looks for runs among
// them but not for data moved from elsewhere, and needs no index of the source.
std::vector<std::uint8_t> encodeBpsOverwrite(std::span<const std::uint8_t> source,
                                             const MergedWrites& writes,
                                             std::span<const std::uint8_t> metadata = {});

} // namespace VornicEditor
