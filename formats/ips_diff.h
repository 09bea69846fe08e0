// An IPS patch that turns one ROM image into another, for `diff`: each run of changed bytes
// becomes records, a record carries up to 65,535 bytes, and a run of one repeated byte becomes
// a run-length record wherever that is shorter than carrying it. Runs a few unchanged bytes
// apart share a record when that is shorter than two. A longer image is grown by records of
// the bytes past the original's end; a shorter one is cut by the three bytes of its size after
// "EOF".
//
// IPS cannot say everything: a record must start below 0x1000000, and the size to cut to must
// fit three bytes. So a change at or past 0x1000000, and a cut to a size of 0x1000000 or more,
// are refused; BPS can carry both.
// A record that would start at 0x454F46 starts one byte earlier, as ips_encoder.h explains,
// carrying the modified image's byte there.
#pragma once

#include "formats/ips_encoder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace VornicEditor
{

enum class IpsDiffError {
    None,
    SizeTooLarge,   // the modified image is shorter, but too long for three bytes to tell
    OffsetTooLarge, // a change lies where no record can start, at 0x1000000 or beyond
};

struct IpsDiff {
    IpsDiffError error = IpsDiffError::None;
    std::uint64_t originalSize = 0;
    std::uint64_t modifiedSize = 0;
    std::uint64_t failedOffset = 0; // the first changed byte no record can reach
    std::size_t recordCount = 0;
    std::size_t runCount = 0;        // of them, run-length records
    std::vector<std::uint8_t> bytes; // the whole patch file; empty when refused

    bool ok() const { return error == IpsDiffError::None; }
};

IpsDiff diffAsIps(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified);

} // namespace VornicEditor
