#include "formats/bps_decoder.h"

#include "checksum/checksums.h"
#include "formats/byte_runs.h"
#include "formats/patch_numbers.h"
#include "rom/image_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace VornicEditor
{
namespace
{

constexpr std::string_view kMagic = "BPS1";
constexpr std::size_t kChecksumsSize = 12;
// "BPS1", three sizes of one byte each, and the three CRC-32s.
constexpr std::size_t kSmallestPatch = 4 + 3 + kChecksumsSize;

enum class BpsAction : std::uint64_t {
    SourceRead = 0, // the next bytes of the target are the source's at the same place
    TargetRead = 1, // the next bytes of the target follow in the patch
    SourceCopy = 2, // the next bytes of the target are the source's at a place of its own
    TargetCopy = 3, // the next bytes of the target repeat bytes built before them
};

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

BpsRefusal refusal(BpsReadError error, std::size_t at, std::uint64_t expected = 0,
                   std::uint64_t actual = 0)
{
    return {error, at, expected, actual};
}

// At most limit, a + b without wrapping around, for the reach named in a refusal.
std::uint64_t reach(std::uint64_t a, std::uint64_t b)
{
    return b > kLargest - a ? kLargest : a + b;
}

// Where a copy's place moves to: by a signed amount, its lowest bit the sign. When it would
// fall before 0, beforeStart, and place is how far before.
struct Moved {
    bool beforeStart = false;
    std::uint64_t place = 0;
};

Moved moved(std::uint64_t encoded, std::uint64_t place)
{
    const std::uint64_t distance = encoded >> 1;
    if (!(encoded & 1))
        return {false, reach(place, distance)};
    if (distance > place)
        return {true, distance - place};
    return {false, place - distance};
}

// Runs the actions: checks each against the sizes it may reach and, when target is given,
// builds the target into it. Checking first and building after takes the same steps, so the
// one code does both.
// Too long: to be split as the decoder is bounded in memory.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
BpsRefusal runActions(std::span<const std::uint8_t> patch, const BpsHeader& header,
                      std::span<const std::uint8_t> source, std::uint8_t* target)
{
    std::size_t at = header.actionsAt;
    std::uint64_t built = 0;
    std::uint64_t sourcePlace = 0;
    std::uint64_t targetPlace = 0;
    while (at < header.actionsEnd) {
        const std::size_t actionAt = at;
        std::uint64_t command = 0;
        if (!readPatchNumber(patch, at, header.actionsEnd, command))
            return refusal(BpsReadError::BadNumber, actionAt);
        const auto action = static_cast<BpsAction>(command & 3);
        const std::uint64_t length = (command >> 2) + 1;
        if (length > header.targetSize - built)
            return refusal(BpsReadError::ActionPastTarget, actionAt, header.targetSize,
                           reach(built, length));

        switch (action) {
        case BpsAction::SourceRead:
            if (length > header.sourceSize || built > header.sourceSize - length)
                return refusal(BpsReadError::SourceReadPastEnd, actionAt, header.sourceSize,
                               reach(built, length));
            if (target)
                std::memcpy(target + built, source.data() + built, length);
            break;
        case BpsAction::TargetRead:
            if (length > header.actionsEnd - at)
                return refusal(BpsReadError::TargetReadPastEnd, actionAt, header.actionsEnd - at,
                               length);
            if (target)
                std::memcpy(target + built, patch.data() + at, length);
            at += length;
            break;
        case BpsAction::SourceCopy: {
            std::uint64_t move = 0;
            if (!readPatchNumber(patch, at, header.actionsEnd, move))
                return refusal(BpsReadError::BadNumber, actionAt);
            const Moved to = moved(move, sourcePlace);
            if (to.beforeStart)
                return refusal(BpsReadError::SourceCopyBeforeStart, actionAt, header.sourceSize,
                               to.place);
            sourcePlace = to.place;
            if (length > header.sourceSize || sourcePlace > header.sourceSize - length)
                return refusal(BpsReadError::SourceReadPastEnd, actionAt, header.sourceSize,
                               reach(sourcePlace, length));
            if (target)
                std::memcpy(target + built, source.data() + sourcePlace, length);
            sourcePlace += length;
            break;
        }
        case BpsAction::TargetCopy: {
            std::uint64_t move = 0;
            if (!readPatchNumber(patch, at, header.actionsEnd, move))
                return refusal(BpsReadError::BadNumber, actionAt);
            // Each byte it reads must be built already: the first one before this action,
            // each later one at most the one this action has just written.
            const Moved to = moved(move, targetPlace);
            if (to.beforeStart)
                return refusal(BpsReadError::TargetCopyBeforeStart, actionAt, header.targetSize,
                               to.place);
            targetPlace = to.place;
            if (targetPlace >= built)
                return refusal(BpsReadError::TargetCopyAhead, actionAt, built, targetPlace);
            if (target) {
                if (targetPlace + length <= built) {
                    std::memcpy(target + built, target + targetPlace, length);
                } else {
                    for (std::uint64_t i = 0; i < length; ++i)
                        target[built + i] = target[targetPlace + i];
                }
            }
            targetPlace += length;
            break;
        }
        }
        built += length;
    }
    if (built != header.targetSize)
        return refusal(BpsReadError::TargetIncomplete, at, header.targetSize, built);
    return {};
}

} // namespace

bool isBpsPatch(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

BpsHeaderRead readBpsHeader(std::span<const std::uint8_t> patch)
{
    BpsHeaderRead read;
    const auto startsWithMagic = [&] {
        const std::size_t compared = std::min(patch.size(), kMagic.size());
        return std::equal(patch.begin(), patch.begin() + std::ptrdiff_t(compared), kMagic.begin());
    };
    if (!startsWithMagic()) {
        read.refusal = refusal(BpsReadError::NotBps, 0);
        return read;
    }
    if (patch.size() < kSmallestPatch) {
        read.refusal = refusal(BpsReadError::TooShort, 0, kSmallestPatch, patch.size());
        return read;
    }

    BpsHeader& header = read.header;
    header.actionsEnd = patch.size() - kChecksumsSize;
    header.sourceCrc = littleEndian32At(patch, header.actionsEnd);
    header.targetCrc = littleEndian32At(patch, header.actionsEnd + 4);
    header.patchCrc = littleEndian32At(patch, header.actionsEnd + 8);
    // Before any number is trusted, so that a damaged patch is told as damaged.
    const std::uint32_t patchCrc = crc32Of(patch.first(patch.size() - 4));
    if (patchCrc != header.patchCrc) {
        read.refusal = refusal(BpsReadError::PatchCrcMismatch, header.actionsEnd + 8,
                               header.patchCrc, patchCrc);
        return read;
    }

    std::size_t at = kMagic.size();
    for (std::uint64_t* size : {&header.sourceSize, &header.targetSize, &header.metadataSize}) {
        const std::size_t numberAt = at;
        if (!readPatchNumber(patch, at, header.actionsEnd, *size)) {
            read.refusal = refusal(BpsReadError::BadNumber, numberAt);
            return read;
        }
    }
    if (header.metadataSize > header.actionsEnd - at) {
        read.refusal =
            refusal(BpsReadError::MetadataTooLong, at, header.actionsEnd - at, header.metadataSize);
        return read;
    }
    header.actionsAt = at + header.metadataSize;
    if (header.targetSize > kBpsLargestTarget)
        read.refusal = refusal(BpsReadError::TargetTooLarge, kMagic.size(), kBpsLargestTarget,
                               header.targetSize);
    return read;
}

namespace
{

// The header, the source and every action checked; nothing built.
BpsDecoding checked(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source,
                    const BpsDecodeOptions& options)
{
    BpsDecoding decoding;
    const BpsHeaderRead read = readBpsHeader(patch);
    decoding.header = read.header;
    decoding.refusal = read.refusal;
    if (!read.ok())
        return decoding;
    const BpsHeader& header = read.header;
    if (source.size() != header.sourceSize) {
        decoding.refusal =
            refusal(BpsReadError::SourceSizeWrong, 0, header.sourceSize, source.size());
        return decoding;
    }
    decoding.sourceCrc = crc32Of(source);
    if (decoding.sourceCrc != header.sourceCrc && !options.ignoreChecksums) {
        decoding.refusal = refusal(BpsReadError::SourceCrcWrong, header.actionsEnd,
                                   header.sourceCrc, decoding.sourceCrc);
        return decoding;
    }
    if (options.targetSize && header.targetSize != *options.targetSize) {
        decoding.refusal =
            refusal(BpsReadError::TargetSizeWrong, 0, *options.targetSize, header.targetSize);
        return decoding;
    }
    decoding.refusal = runActions(patch, header, source, nullptr);
    return decoding;
}

} // namespace

BpsRefusal checkBpsUnbuilt(std::span<const std::uint8_t> patch,
                           std::span<const std::uint8_t> source)
{
    return checked(patch, source, {}).refusal;
}

BpsDecoding decodeBps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source,
                      const BpsDecodeOptions& options)
{
    BpsDecoding decoding = checked(patch, source, options);
    if (!decoding.ok())
        return decoding;
    const BpsHeader& header = decoding.header;
    try {
        resizeImageBuffer(decoding.target, static_cast<std::size_t>(header.targetSize));
    } catch (const std::bad_alloc&) {
        decoding.refusal = refusal(BpsReadError::OutOfMemory, 0, header.targetSize, 0);
        return decoding;
    }
    runActions(patch, header, source, decoding.target.data());
    decoding.targetCrc = crc32Of(decoding.target);
    if (decoding.targetCrc != header.targetCrc && !options.ignoreChecksums) {
        decoding.refusal = refusal(BpsReadError::TargetCrcWrong, header.actionsEnd + 4,
                                   header.targetCrc, decoding.targetCrc);
        decoding.target = {};
    }
    return decoding;
}

std::vector<ByteRange> differingRanges(std::span<const std::uint8_t> source,
                                       std::span<const std::uint8_t> target)
{
    std::vector<ByteRange> ranges;
    const std::size_t end = std::min(source.size(), target.size());
    std::size_t at = firstDifference(source, target, 0, end);
    while (at < end) {
        const std::size_t stop = firstSameByte(source, target, at, end);
        ranges.push_back({at, stop - at});
        at = firstDifference(source, target, stop, end);
    }
    return ranges;
}

} // namespace VornicEditor
