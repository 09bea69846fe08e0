// An IPS patch that turns one ROM image into another of the same size, for `diff`: each run
// of changed bytes becomes records, a record carries up to 65,535 bytes, and a run of one
// repeated byte becomes a run-length record wherever that is shorter than carrying it. Runs a
// few unchanged bytes apart share a record when that is shorter than two.
//
// IPS cannot say everything: a record must start below 0x1000000, and the only way to change
// a file's size, three bytes after "EOF", is one this program's reader refuses. So a change at
// or past 0x1000000, and a modified image of another size, are refused; BPS can carry both.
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
    SizeChanged,    // the modified image is longer or shorter than the original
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
