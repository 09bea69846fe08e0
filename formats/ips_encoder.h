// IPS, the file format ROM hackers share patches in: "PATCH", then records, then "EOF". A
// record is a 3-byte big-endian offset, a 2-byte big-endian size and that many bytes; a size
// of 0 would announce a run of one repeated byte, so a write never becomes one.
//
// encodeIps turns the writes of a change into as few patch bytes as IPS allows: the writes
// land in order, a later one over an earlier one, and what they leave is written by
// ips_writer.h, overlapping and adjacent writes as one run, in records of up to 65,535 bytes,
// run-length records where shorter. The patch leaves the bytes the change would. It reads no
// file and writes none.
//
// A record cannot start at 0x454F46: those three offset bytes read "EOF", and a reader would
// stop there. Such a record starts one byte earlier and carries the byte at 0x454F45 first.
// When no write covers that byte it is the ROM's own, which only the caller can know; without
// it the encoder refuses.
#pragma once

#include "rom/rom_writer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace VornicEditor
{

// The first offset three bytes cannot hold.
inline constexpr std::int32_t kIpsOffsetLimit = 0x1000000;
// The offset whose bytes read "EOF", and the one a record meant for it starts at instead.
inline constexpr std::int32_t kIpsEofOffset = 0x454F46;
inline constexpr std::int32_t kIpsByteBeforeEofOffset = kIpsEofOffset - 1;

enum class IpsError {
    None,
    BadByteCount,       // a write of fewer than 1 or more than 4 bytes
    NegativeOffset,     // a write starts before the beginning of the image
    OffsetTooLarge,     // a write starts at 0x1000000 or beyond, out of reach of 3 bytes
    NeedsByteBeforeEof, // a write starts at 0x454F46 and the byte at 0x454F45 is not known
};

struct IpsRecord {
    std::int32_t offset = 0;
    std::vector<std::uint8_t> data;
};

struct IpsEncoding {
    IpsError error = IpsError::None;
    std::size_t failedWrite = 0;     // the write the error belongs to
    std::int32_t failedOffset = 0;   // where it starts
    std::vector<IpsRecord> records;  // each write as it lands, for a report; empty when failed
    std::size_t recordCount = 0;     // the records in bytes
    std::vector<std::uint8_t> bytes; // the whole patch file; empty when the encoding failed

    bool ok() const { return error == IpsError::None; }
};

// romByteBeforeEof: the byte at 0x454F45 of the ROM the patch is for, when known.
IpsEncoding encodeIps(std::span<const RomWrite> writes,
                      std::optional<std::uint8_t> romByteBeforeEof = std::nullopt);

} // namespace VornicEditor
