#include "text/display_text.h"

namespace VornicEditor
{

// By hand rather than through snprintf: a change of a million records prints a line each,
// and the format string's parsing was most of their cost.
constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string hexOffset(std::int64_t offset)
{
    auto value = static_cast<std::uint64_t>(offset);
    char digits[16];
    char* const end = digits + sizeof digits;
    char* at = end;
    do {
        *--at = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string text = "0x";
    text.append(at, end);
    return text;
}

std::string hexByte(std::uint8_t byte)
{
    return {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
}

std::string hexBytes(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0xF];
    }
    return text;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace VornicEditor
