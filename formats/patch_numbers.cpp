/*
 * Packs numbers into the seven-bit form of BPS and UPS patches and reads them back, beside plain
 * 32-bit little-endian fields. The writer takes one off at each further byte and the reader adds
 * it back, so these two loops and the size count must change together.
 */
#include "formats/patch_numbers.h"

#include <limits>

namespace VornicEditor
{
namespace
{

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

} // namespace

void appendPatchNumber(std::vector<std::uint8_t>& patch, std::uint64_t number)
{
    while (true) {
        const auto low = static_cast<std::uint8_t>(number & 0x7F);
        number >>= 7;
        if (number == 0) {
            patch.push_back(0x80 | low);
            return;
        }
        patch.push_back(low);
        // 128 leaves 1 after the shift, which becomes 0 here, so it is written as 00 80.
        --number;
    }
}

std::size_t patchNumberSize(std::uint64_t number)
{
    std::size_t size = 1;
    while ((number >>= 7) != 0) {
        --number;
        ++size;
    }
    return size;
}

bool readPatchNumber(std::span<const std::uint8_t> patch, std::size_t& at, std::size_t end,
                     std::uint64_t& number)
{
    std::uint64_t value = 0;
    std::uint64_t shift = 1;
    while (at < end) {
        const std::uint8_t byte = patch[at++];
        const std::uint64_t bits = byte & 0x7F;
        // Dividing keeps the test itself from overflowing; zero bits are left out because they
        // would be the divisor.
        if (bits != 0 && shift > (kLargest - value) / bits)
            return false;
        value += bits * shift;
        if (byte & 0x80) {
            number = value;
            return true;
        }
        if (shift > kLargest >> 7)
            return false;
        shift <<= 7;
        if (value > kLargest - shift)
            return false;
        value += shift;
    }
    return false;
}

void appendLittleEndian32(std::vector<std::uint8_t>& patch, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        patch.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t littleEndian32At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // Nothing is checked here: the caller must have four bytes from `at`.
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

} // namespace VornicEditor
