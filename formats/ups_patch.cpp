/*
 * Decodes and encodes UPS patches held in memory. Decoding reads and checks the header, works out
 * which of the two files the input is, walks the records once without writing, and only then makes
 * the result and walks them again to fill it. Because the records are XORs, the same walk serves
 * both directions; the direction only picks which size and CRC-32 the result must have. Encoding
 * compares the two files byte by byte and writes a record for each run of differences.
 */
#include "formats/ups_patch.h"

#include "checksum/checksums.h"
#include "formats/patch_numbers.h"
#include "rom/image_buffer.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace VornicEditor
{
namespace
{

constexpr std::string_view kMagic = "UPS1";
constexpr std::size_t kChecksumsSize = 12;
// "UPS1", two sizes of one byte each, and the three CRC-32s.
constexpr std::size_t kSmallestPatch = 4 + 2 + kChecksumsSize;

UpsRefusal refusal(UpsReadError error, std::size_t at, std::uint64_t expected = 0,
                   std::uint64_t actual = 0)
{
    return {error, at, expected, actual};
}

// The byte of a file at `at`, or 0 past its end.
std::uint8_t byteOr0(std::span<const std::uint8_t> bytes, std::uint64_t at)
{
    return at < bytes.size() ? bytes[static_cast<std::size_t>(at)] : 0;
}

// Runs the records: checks each against the patch's end and the files' sizes and, when result
// is given, XORs its bytes into it. Checking first and building after take the same steps.
UpsRefusal runRecords(std::span<const std::uint8_t> patch, const UpsHeader& header,
                      std::span<const std::uint8_t> input, std::span<std::uint8_t> result)
{
    // Records are held to the longer file, not to the result: when the result is the shorter one,
    // records beyond its end are still valid and are passed over.
    const std::uint64_t reach = std::max(header.sourceSize, header.targetSize);
    std::uint64_t place = 0;
    std::size_t at = header.recordsAt;
    while (at < header.recordsEnd) {
        const std::size_t recordAt = at;
        std::uint64_t skip = 0;
        if (!readPatchNumber(patch, at, header.recordsEnd, skip))
            return refusal(UpsReadError::BadNumber, recordAt);
        // The 0 that ends a run on the last byte leaves place at reach + 1: with a reach of 4 and
        // byte 3 changed, place goes to 4 and then 5. Without the min the unsigned subtraction
        // would wrap and let a huge skip through.
        if (skip > reach - std::min(place, reach))
            return refusal(UpsReadError::RecordPastEnd, recordAt, reach, place + skip);
        place += skip;
        while (true) {
            if (at >= header.recordsEnd)
                return refusal(UpsReadError::RecordUnended, recordAt);
            const std::uint8_t xorByte = patch[at++];
            if (xorByte == 0) {
                ++place; // the byte after the changed ones stays as it is
                break;
            }
            if (place >= reach)
                return refusal(UpsReadError::RecordPastEnd, recordAt, reach, place + 1);
            // In the checking pass result is empty, so this is never true and nothing is written.
            // In the building pass it drops what lands past a shorter result.
            if (place < result.size())
                result[static_cast<std::size_t>(place)] = byteOr0(input, place) ^ xorByte;
            ++place;
        }
    }
    return {};
}

void appendChecksums(std::vector<std::uint8_t>& patch, std::uint32_t sourceCrc,
                     std::uint32_t targetCrc)
{
    appendLittleEndian32(patch, sourceCrc);
    appendLittleEndian32(patch, targetCrc);
    // The CRC-32 is worked out before its own bytes are appended, so it covers the two checksums
    // above but not itself, as readUpsHeader expects.
    appendLittleEndian32(patch, crc32Of(patch));
}

} // namespace

bool isUpsPatch(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

UpsHeaderRead readUpsHeader(std::span<const std::uint8_t> patch)
{
    UpsHeaderRead read;
    if (!isUpsPatch(patch)) {
        read.refusal = refusal(UpsReadError::NotUps, 0);
        return read;
    }
    if (patch.size() < kSmallestPatch) {
        read.refusal = refusal(UpsReadError::TooShort, 0, kSmallestPatch, patch.size());
        return read;
    }
    UpsHeader& header = read.header;
    // The size check above keeps this from wrapping and keeps the three checksum reads inside the
    // patch.
    header.recordsEnd = patch.size() - kChecksumsSize;
    header.sourceCrc = littleEndian32At(patch, header.recordsEnd);
    header.targetCrc = littleEndian32At(patch, header.recordsEnd + 4);
    header.patchCrc = littleEndian32At(patch, header.recordsEnd + 8);
    // Before any number is trusted, so that a damaged patch is told as damaged.
    if (const std::uint32_t crc = crc32Of(patch.first(patch.size() - 4)); crc != header.patchCrc) {
        read.refusal =
            refusal(UpsReadError::PatchCrcMismatch, header.recordsEnd + 8, header.patchCrc, crc);
        return read;
    }
    // The sizes are read source first, in the order encodeUps writes them, and bounded by
    // recordsEnd so that neither can take checksum bytes for its own.
    std::size_t at = kMagic.size();
    for (std::uint64_t* size : {&header.sourceSize, &header.targetSize}) {
        const std::size_t numberAt = at;
        if (!readPatchNumber(patch, at, header.recordsEnd, *size)) {
            read.refusal = refusal(UpsReadError::BadNumber, numberAt);
            return read;
        }
    }
    header.recordsAt = at;
    // Both sizes are held to the limit, since either file may turn out to be the result and the
    // input is not known here.
    const std::uint64_t larger = std::max(header.sourceSize, header.targetSize);
    if (larger > kUpsLargestResult)
        read.refusal =
            refusal(UpsReadError::ResultTooLarge, kMagic.size(), kUpsLargestResult, larger);
    return read;
}

UpsDecoding decodeUps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> input,
                      bool ignoreChecksums)
{
    UpsDecoding decoding;
    const UpsHeaderRead read = readUpsHeader(patch);
    // The header is copied before the refusal is looked at, so a refused decoding still carries
    // what was read of it.
    decoding.header = read.header;
    decoding.refusal = read.refusal;
    if (!read.ok())
        return decoding;
    const UpsHeader& header = read.header;

    // Which of the two files the input is: by its size first, then by its CRC-32. Where both
    // sizes are the same, the CRC-32 alone tells.
    const bool sourceSized = input.size() == header.sourceSize;
    // Both flags are true when the files have the same size; both false means the input can be
    // neither file.
    const bool targetSized = input.size() == header.targetSize;
    if (!sourceSized && !targetSized) {
        decoding.refusal =
            refusal(UpsReadError::InputSizeWrong, 0, header.sourceSize, input.size());
        return decoding;
    }
    const std::uint32_t crc = crc32Of(input);
    decoding.inputCrc = crc;
    // The source is tried first, so a patch between two identical files counts as forward. A
    // matching CRC-32 also decides the direction when checksums are ignored; the size alone
    // decides only when neither matches.
    if (sourceSized && crc == header.sourceCrc) {
        decoding.reversed = false;
    } else if (targetSized && crc == header.targetCrc) {
        decoding.reversed = true;
    } else if (ignoreChecksums) {
        decoding.reversed = !sourceSized;
    } else {
        decoding.refusal = refusal(UpsReadError::InputCrcWrong, header.recordsEnd,
                                   sourceSized ? header.sourceCrc : header.targetCrc, crc);
        return decoding;
    }
    // With an empty result this only checks, so a bad record is refused before the result's memory
    // is asked for.
    decoding.refusal = runRecords(patch, header, input, {});
    if (!decoding.ok())
        return decoding;

    const std::uint64_t resultSize = decoding.reversed ? header.sourceSize : header.targetSize;
    const std::uint32_t resultCrc = decoding.reversed ? header.sourceCrc : header.targetCrc;
    try {
        resizeImageBuffer(decoding.result, static_cast<std::size_t>(resultSize));
    } catch (const std::bad_alloc&) {
        decoding.refusal = refusal(UpsReadError::OutOfMemory, 0, resultSize, 0);
        return decoding;
    }
    // The records write changed bytes only, so the unchanged ones have to be in place first. The
    // smaller size bounds the copy, as the result may be shorter than the input.
    std::copy_n(input.begin(), std::min<std::size_t>(input.size(), decoding.result.size()),
                decoding.result.begin());
    // The refusal is not looked at: no check depends on result, so the pass above has already
    // ruled out every one.
    runRecords(patch, header, input, decoding.result);
    decoding.resultCrc = crc32Of(decoding.result);
    if (decoding.resultCrc != resultCrc && !ignoreChecksums) {
        // The offset points at the checksum that failed: the source's stands first, the target's 4
        // bytes on.
        decoding.refusal =
            refusal(UpsReadError::ResultCrcWrong, header.recordsEnd + (decoding.reversed ? 0 : 4),
                    resultCrc, decoding.resultCrc);
        // The bytes are dropped but resultCrc stays, so the caller can still show what came out.
        decoding.result = {};
    }
    return decoding;
}

std::vector<std::uint8_t> encodeUps(std::span<const std::uint8_t> source,
                                    std::span<const std::uint8_t> target)
{
    std::vector<std::uint8_t> patch(kMagic.begin(), kMagic.end());
    appendPatchNumber(patch, source.size());
    appendPatchNumber(patch, target.size());
    // Over the longer of the two, the shorter read as zeros past its end, so that the patch
    // rebuilds either file from the other.
    const std::size_t reach = std::max(source.size(), target.size());
    // place is where a decoder stands after the last record, at is where the comparison stands;
    // their difference is the next record's skip. Zeros at the end of the longer file make no
    // record, as the shorter reads the same there; the declared size brings them back.
    std::size_t place = 0;
    std::size_t at = 0;
    while (at < reach) {
        if (byteOr0(source, at) == byteOr0(target, at)) {
            ++at;
            continue;
        }
        appendPatchNumber(patch, at - place);
        while (at < reach && byteOr0(source, at) != byteOr0(target, at)) {
            // Only differing bytes get here, so the XOR is never 0 and cannot be taken for the end
            // of the run.
            patch.push_back(byteOr0(source, at) ^ byteOr0(target, at));
            ++at;
        }
        patch.push_back(0);
        // From 01 02 03 to 01 FF 03 the record is 81 FD 00: skip 1, 02 XOR FF, end. The run stops
        // at 2 and both move to 3. After a run that reaches the end, at becomes reach + 1 and the
        // loop stops.
        place = ++at; // the 0 stands for the unchanged byte after the run
    }
    appendChecksums(patch, crc32Of(source), crc32Of(target));
    return patch;
}

} // namespace VornicEditor
