// Several patches applied as one change. Each patch is read against the same original ROM:
// its writes apply in their order, a later one over an earlier one where they overlap, as
// within one IPS patch. Between patches there is no order: where two write different bytes
// at the same offset, the merge is refused, naming both and the first offsets where they
// disagree; where they write the same byte, they agree. What comes out is the bytes that all
// of them write together, as ranges in order, none overlapping another.
//
// The work is a sort of the writes' ends and one sweep over them, in time n log n for n
// writes whatever their lengths and overlaps; the memory is the bytes that come out, and a
// few words per write. It reads no file and writes none.
#pragma once

#include "formats/bps_decoder.h"
#include "formats/ips_decoder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace VornicEditor
{

struct PatchWrite {
    std::uint64_t offset = 0;
    std::span<const std::uint8_t> bytes; // held by the caller until the merge is done
};

struct PatchWrites {
    std::string name; // how the user named the patch, for the refusal
    std::vector<PatchWrite> writes;
};

struct MergedRange {
    std::uint64_t offset = 0;
    std::size_t length = 0;
    std::size_t bytesAt = 0; // where its bytes start in MergedWrites::bytes
};

// How many colliding offsets a refusal names at most.
inline constexpr std::size_t kCollisionOffsetsNamed = 4;

struct WriteCollision {
    std::size_t firstPatch = 0; // indexes into the patches given, firstPatch < secondPatch
    std::size_t secondPatch = 0;
    std::vector<std::uint64_t> offsets; // the first offsets where the two disagree, in order
    std::uint8_t firstByte = 0;         // what each writes at offsets[0]
    std::uint8_t secondByte = 0;
};

struct MergedWrites {
    bool collided = false;
    WriteCollision collision; // when collided
    std::vector<MergedRange> ranges;
    std::vector<std::uint8_t> bytes;

    bool ok() const { return !collided; }
    std::span<const std::uint8_t> bytesOf(const MergedRange& range) const
    {
        return std::span(bytes).subspan(range.bytesAt, range.length);
    }
};

MergedWrites mergePatchWrites(std::span<const PatchWrites> patches);

// The writes of a decoded patch, to merge: an IPS patch's records in their order, and the
// bytes where a BPS patch's target differs from its source (of the same size), which are
// what an in-place apply writes. The writes point into the patch, the run bytes and the
// target, which must outlive them.
PatchWrites writesOfIps(std::string name, const IpsDecoding& decoding, const IpsRunBytes& runs);
PatchWrites writesOfBps(std::string name, std::span<const std::uint8_t> source,
                        std::span<const std::uint8_t> target);

} // namespace VornicEditor
