#include "text/display_text.h"

#include <algorithm>

namespace VornicEditor
{

// By hand rather than through snprintf: a change of a million records prints a line each,
// and the format string's parsing was most of their cost.
constexpr char kHexDigits[] = "0123456789ABCDEF";

char* writeHexOffset(char* to, std::int64_t offset)
{
    const auto value = static_cast<std::uint64_t>(offset);
    int digits = 1;
    while (digits < 16 && value >> (4 * digits) != 0)
        ++digits;
    *to++ = '0';
    *to++ = 'x';
    // Written in place from the last digit back: a copy of a few characters is a call.
    for (int i = digits - 1; i >= 0; --i)
        to[digits - 1 - i] = kHexDigits[(value >> (4 * i)) & 0xF];
    return to + digits;
}

char* writeHexBytes(char* to, std::span<const std::uint8_t> bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A space between bytes, none before the first.
        if (i > 0)
            *to++ = ' ';
        *to++ = kHexDigits[bytes[i] >> 4];
        *to++ = kHexDigits[bytes[i] & 0xF];
    }
    return to;
}

std::string hexOffset(std::int64_t offset)
{
    char text[18];
    return {text, writeHexOffset(text, offset)};
}

std::string hexByte(std::uint8_t byte)
{
    return {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
}

std::string hexBytes(std::span<const std::uint8_t> bytes)
{
    std::string text(bytes.size() * 3, ' ');
    text.resize(std::size_t(writeHexBytes(text.data(), bytes) - text.data()));
    return text;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace VornicEditor
