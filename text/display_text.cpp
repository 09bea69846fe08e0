/*
 * Formats offsets, bytes and counts as text without keeping any state; hexBytes builds its list by
 * calling hexByte for each byte.
 */
#include "text/display_text.h"

#include <cstdio>

namespace VornicEditor
{

std::string hexOffset(std::int64_t offset)
{
    // A negative offset wraps to sixteen digits, which still fit with the prefix and the
    // terminating zero.
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(offset));
    return text;
}

std::string hexByte(std::uint8_t byte)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

std::string hexBytes(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += hexByte(byte);
    }
    return text;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace VornicEditor
