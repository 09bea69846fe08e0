#include "text/printable_name.h"

#include <cstdio>

namespace VornicEditor
{
namespace
{

// \x1B for a byte, \u009B for a character of more than one byte.
std::string escaped(const char* format, unsigned code)
{
    char text[8];
    std::snprintf(text, sizeof text, format, code);
    return text;
}

} // namespace

std::string printableName(const std::string& name)
{
    std::string text;
    text.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // U+0080 to U+009F, in UTF-8 0xC2 then 0x80 to 0x9F, are control characters too.
        if (byte == 0xC2 && i + 1 < name.size() &&
            (static_cast<unsigned char>(name[i + 1]) & 0xE0) == 0x80) {
            text += escaped("\\u%04X", static_cast<unsigned char>(name[++i]));
            continue;
        }
        if (byte < 0x20 || byte == 0x7F)
            text += escaped("\\x%02X", byte);
        else
            text += name[i];
    }
    return text;
}

} // namespace VornicEditor
