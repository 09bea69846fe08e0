// UPS, the patch format of XORed bytes: "UPS1", the sizes of the two files as numbers of
// 7 bits a byte (patch_numbers.h), then records, then the CRC-32 of the first file, of the
// second and of the patch up to that last checksum, each 4 bytes, little-endian. A record is the
// count of bytes to pass over unchanged, then the changed bytes XORed with the first file's,
// ended by a 0 (which stands for one more unchanged byte). A file reads as zeros past its end,
// and what lands past the result's size is dropped.
//
// Because a byte XORed twice is the byte again, one patch turns either file into the other:
// decodeUps tells by the size and CRC-32 of the file it is given which one it has, and checks
// both files' sizes and CRC-32s and every record before it builds anything. No allocation is
// larger than the result's declared size, at most kUpsLargestResult. It reads no file and writes
// none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace VornicEditor
{

// The largest result decodeUps builds: 1 GiB, as for BPS.
inline constexpr std::uint64_t kUpsLargestResult = std::uint64_t{1} << 30;

enum class UpsReadError {
    None,
    NotUps,           // the file does not begin with "UPS1"
    TooShort,         // too short for "UPS1", two sizes and three CRC-32s
    PatchCrcMismatch, // the patch's bytes do not have the CRC-32 the patch ends with
    BadNumber,        // a size or a record's count runs into the CRC-32s, or holds over 64 bits
    ResultTooLarge,   // the result's declared size is larger than kUpsLargestResult
    InputSizeWrong,   // the file given has neither of the two sizes the patch declares
    InputCrcWrong,    // it has one of the sizes, but not the CRC-32 that goes with it
    RecordUnended,    // a record's XORed bytes run into the CRC-32s without their 0
    RecordPastEnd,    // a record changes a byte past the end of both files
    ResultCrcWrong,   // the result has another CRC-32 than the patch declares
    OutOfMemory,      // the result's memory could not be had
};

struct UpsHeader {
    std::uint64_t sourceSize = 0; // the first file's, which the patch was made from
    std::uint64_t targetSize = 0;
    std::uint32_t sourceCrc = 0;
    std::uint32_t targetCrc = 0;
    std::uint32_t patchCrc = 0;
    std::size_t recordsAt = 0;  // where the records start in the patch
    std::size_t recordsEnd = 0; // where the three CRC-32s start
};

struct UpsRefusal {
    UpsReadError error = UpsReadError::None;
    std::size_t patchOffset = 0; // in the patch, where the refused part starts
    std::uint64_t expected = 0;  // the patch's value and the actual one, where there are two
    std::uint64_t actual = 0;
};

struct UpsHeaderRead {
    UpsRefusal refusal;
    UpsHeader header;

    bool ok() const { return refusal.error == UpsReadError::None; }
};

// Whether bytes begin with "UPS1", as every UPS patch does.
bool isUpsPatch(std::span<const std::uint8_t> bytes);

// The sizes and the three CRC-32s, with the patch's own CRC-32 checked.
UpsHeaderRead readUpsHeader(std::span<const std::uint8_t> patch);

struct UpsDecoding {
    UpsRefusal refusal;
    UpsHeader header;
    bool reversed = false;            // the file given was the second, and the result the first
    std::vector<std::uint8_t> result; // empty when the patch was refused
    // The CRC-32s the input and the result have, once worked out: what a check left out on
    // request is told by.
    std::uint32_t inputCrc = 0;
    std::uint32_t resultCrc = 0;

    bool ok() const { return refusal.error == UpsReadError::None; }
};

// ignoreChecksums: the input's and the result's CRC-32 are worked out but not held against the
// patch's, at the user's word; which file the input is then goes by its size, the first where
// both sizes are the same. The patch's own CRC-32, the sizes and the records are still checked.
UpsDecoding decodeUps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> input,
                      bool ignoreChecksums = false);

// The patch that turns source into target, and target into source.
std::vector<std::uint8_t> encodeUps(std::span<const std::uint8_t> source,
                                    std::span<const std::uint8_t> target);

} // namespace VornicEditor
