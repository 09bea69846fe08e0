#include "formats/byte_runs.h"

#include <bit>
#include <cstring>

namespace VornicEditor
{
namespace
{

constexpr std::uint64_t kLowBits = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

std::uint64_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
}

// The place in a word, loaded in the machine's order, of the byte at the lowest address
// among those marked by set bits.
std::size_t lowestMarkedByte(std::uint64_t marks)
{
    if constexpr (std::endian::native == std::endian::little)
        return std::size_t(std::countr_zero(marks)) / 8;
    else
        return std::size_t(std::countl_zero(marks)) / 8;
}

} // namespace

std::size_t firstDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                            std::size_t from, std::size_t end)
{
    std::size_t at = from;
    for (; at + 8 <= end; at += 8) {
        if (const std::uint64_t differing = wordAt(a, at) ^ wordAt(b, at); differing != 0)
            return at + lowestMarkedByte(differing);
    }
    while (at < end && a[at] == b[at])
        ++at;
    return at;
}

std::size_t firstSameByte(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                          std::size_t from, std::size_t end)
{
    std::size_t at = from;
    for (; at + 8 <= end; at += 8) {
        const std::uint64_t differing = wordAt(a, at) ^ wordAt(b, at);
        // A zero byte of differing is a byte the two share. The marks are exact up to the
        // first zero byte, which is the one wanted.
        if (const std::uint64_t zeroBytes = (differing - kLowBits) & ~differing & kHighBits;
            zeroBytes != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return at + lowestMarkedByte(zeroBytes);
            else
                break; // the marks above a zero byte may be false: find it byte by byte
        }
    }
    while (at < end && a[at] != b[at])
        ++at;
    return at;
}

} // namespace VornicEditor
