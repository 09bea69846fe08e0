// Reading an IPS patch file: "PATCH", then records, then "EOF" and nothing after it. A record
// is a 3-byte big-endian offset and a 2-byte big-endian size followed by that many bytes, or,
// with a size of 0, a 2-byte run length and the one byte repeated. decodeIps checks the whole
// file before it hands back a single record, so a patch that is cut short or malformed is
// refused before anything is written. Where the records land is for the caller to check
// against the ROM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace VornicEditor
{

enum class IpsReadError {
    None,
    NotIps,              // the file does not begin with "PATCH"
    TruncatedHeader,     // the file ends inside "PATCH"
    TruncatedRecord,     // a record's header or bytes run past the end of the file
    EmptyRun,            // a run of one repeated byte with a length of 0
    MissingEof,          // the records end with the file, and no "EOF" follows them
    TruncationExtension, // "EOF" is followed by the three bytes of a size to cut the ROM to
    BytesAfterEof,       // "EOF" is followed by other bytes
};

struct IpsPatchRecord {
    std::size_t patchOffset = 0; // where the record starts in the patch file
    std::int32_t offset = 0;     // where its bytes go in the ROM
    std::vector<std::uint8_t> data;
    bool run = false; // a run of one repeated byte
};

struct IpsDecoding {
    IpsReadError error = IpsReadError::None;
    std::size_t errorAt = 0;             // offset in the patch file the error belongs to
    std::vector<IpsPatchRecord> records; // empty when the patch was refused

    bool ok() const { return error == IpsReadError::None; }
};

IpsDecoding decodeIps(std::span<const std::uint8_t> patch);

} // namespace VornicEditor
