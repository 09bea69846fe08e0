// BPS, the patch format that carries checksums: "BPS1", the sizes of the source and the
// target and of the metadata (none here) as numbers of 7 bits a byte, then actions that build
// the target from start to end, then the CRC32 of the source, of the target and of the patch
// up to that last checksum, each 4 bytes, little-endian. A patcher checks the source's CRC32
// before it writes a byte, so a patch never lands on another ROM unnoticed, and the target's
// after, so a wrong result does not pass either.
//
// encodeBps uses two of the four actions (bps_decoder.h reads all four): SourceRead, the next
// bytes as they are in the source, for every run that stays, and TargetRead, bytes carried in
// the patch, for every run that changes. It reads no file and writes none.
#pragma once

#include "checksum/checksums.h"
#include "formats/patch_merge.h"

#include <cstdint>
#include <span>
#include <vector>

namespace VornicEditor
{

// The patch that turns source into target. Sizes may differ: bytes past the source's end
// are carried in the patch.
std::vector<std::uint8_t> encodeBps(std::span<const std::uint8_t> source,
                                    std::span<const std::uint8_t> target);

// The same patch as encodeBps(source, target) where the target is the source with the merged
// writes over it (all inside the source), made without a copy of the target.
std::vector<std::uint8_t> encodeBpsOverwrite(std::span<const std::uint8_t> source,
                                             const MergedWrites& writes);

} // namespace VornicEditor
