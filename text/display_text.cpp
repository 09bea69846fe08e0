#include "text/display_text.h"

namespace VornicEditor
{

// By hand rather than through snprintf: a change of a million records prints a line each,
// and the format string's parsing was most of their cost.
constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHexOffset(std::string& text, std::int64_t offset)
{
    auto value = static_cast<std::uint64_t>(offset);
    char digits[18];
    char* const end = digits + sizeof digits;
    char* at = end;
    do {
        *--at = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    *--at = 'x';
    *--at = '0';
    text.append(at, end);
}

void appendHexBytes(std::string& text, std::span<const std::uint8_t> bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char digits[3] = {' ', kHexDigits[bytes[i] >> 4], kHexDigits[bytes[i] & 0xF]};
        // A space between bytes, none before the first.
        text.append(i == 0 ? digits + 1 : digits, i == 0 ? 2 : 3);
    }
}

std::string hexOffset(std::int64_t offset)
{
    std::string text;
    appendHexOffset(text, offset);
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
    appendHexBytes(text, bytes);
    return text;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace VornicEditor
