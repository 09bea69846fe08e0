// Reading a BPS patch (bps_encoder.h tells the format) and building its target from a source.
// Everything is checked before anything is built, in the order a user can act on: the patch's
// own CRC-32, its header, the source's size and CRC-32 against the patch's, every action
// against the sizes it may reach, and last the target's CRC-32. No allocation is larger than
// what the declared sizes allow, and the target is only allocated once every action has been
// checked to build exactly its declared size, so that a small damaged or hostile patch cannot
// make the program take memory it does not need. It reads no file and writes none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace VornicEditor
{

// The largest target decodeBps builds: 1 GiB, well beyond any cartridge's ROM.
inline constexpr std::uint64_t kBpsLargestTarget = std::uint64_t{1} << 30;

enum class BpsReadError {
    None,
    NotBps,                // the file does not begin with "BPS1"
    TooShort,              // too short for "BPS1", three sizes and three CRC-32s
    PatchCrcMismatch,      // the patch's bytes do not have the CRC-32 the patch ends with
    BadNumber,             // a size or an action runs past the actions, or holds more than 64 bits
    MetadataTooLong,       // the metadata's declared size runs past the actions
    TargetTooLarge,        // the declared target size is larger than kBpsLargestTarget
    SourceSizeWrong,       // the source has another size than the patch declares
    SourceCrcWrong,        // the source has another CRC-32 than the patch declares
    ActionPastTarget,      // an action writes past the declared target size
    TargetSizeWrong,       // the target has another size than the caller can take
    SourceReadPastEnd,     // a SourceRead or SourceCopy reaches past the source's end
    SourceCopyBeforeStart, // a SourceCopy moves to before the source's first byte
    TargetReadPastEnd,     // a TargetRead's bytes run past the actions
    TargetCopyBeforeStart, // a TargetCopy moves to before the target's first byte
    TargetCopyAhead,       // a TargetCopy reads target bytes that are not built yet
    TargetIncomplete,      // the actions end before the target has its declared size
    TargetCrcWrong,        // the built target has another CRC-32 than the patch declares
    OutOfMemory,           // the target's memory could not be had
};

// What the patch declares about itself, read without a source.
struct BpsHeader {
    std::uint64_t sourceSize = 0;
    std::uint64_t targetSize = 0;
    std::uint64_t metadataSize = 0;
    std::uint32_t sourceCrc = 0;
    std::uint32_t targetCrc = 0;
    std::uint32_t patchCrc = 0;
    std::size_t actionsAt = 0;  // where the actions start in the patch
    std::size_t actionsEnd = 0; // where the three CRC-32s start
};

struct BpsRefusal {
    BpsReadError error = BpsReadError::None;
    std::size_t patchOffset = 0; // in the patch, where the refused part starts
    // The two values that disagree, where there are two: the patch's and the actual one for
    // sizes and CRC-32s, the limit and the reach for actions; for a copy that moves before the
    // start, the size of what it copies from and how far before its start it moves.
    std::uint64_t expected = 0;
    std::uint64_t actual = 0;
};

struct BpsHeaderRead {
    BpsRefusal refusal;
    BpsHeader header;

    bool ok() const { return refusal.error == BpsReadError::None; }
};

// Whether bytes begin with "BPS1", as every BPS patch does: what tells one from an IPS patch.
bool isBpsPatch(std::span<const std::uint8_t> bytes);

// The header and the three CRC-32s, with the patch's own CRC-32 checked.
BpsHeaderRead readBpsHeader(std::span<const std::uint8_t> patch);

struct BpsDecoding {
    BpsRefusal refusal;
    BpsHeader header;
    std::vector<std::uint8_t> target; // empty when the patch was refused
    // The CRC-32s the source and the target have, once worked out: what a check left out on
    // request is told by.
    std::uint32_t sourceCrc = 0;
    std::uint32_t targetCrc = 0;

    bool ok() const { return refusal.error == BpsReadError::None; }
};

struct BpsDecodeOptions {
    // The only target size the caller can take, as an in-place change keeps the ROM's size;
    // another is refused once the source is checked, before anything is built.
    std::optional<std::uint64_t> targetSize = std::nullopt;
    // The source's and the target's CRC-32 are worked out but not held against the patch's, at
    // the user's word; the patch's own CRC-32, the sizes and the actions still are.
    bool ignoreChecksums = false;
};

BpsDecoding decodeBps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source,
                      const BpsDecodeOptions& options = {});

// Every check decodeBps makes but the last, the target's CRC-32, which needs the target built:
// in no more memory than the patch and the source take.
BpsRefusal checkBpsUnbuilt(std::span<const std::uint8_t> patch,
                           std::span<const std::uint8_t> source);

// A run of bytes that an in-place change writes.
struct ByteRange {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Where target differs from source, as runs in order, none touching the next: the bytes an
// in-place apply of a decoded patch writes. Both have the same size.
std::vector<ByteRange> differingRanges(std::span<const std::uint8_t> source,
                                       std::span<const std::uint8_t> target);

} // namespace VornicEditor
