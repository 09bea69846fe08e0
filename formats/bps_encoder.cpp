#include "formats/bps_encoder.h"

#include <zlib.h>

namespace VornicEditor
{
namespace
{

enum class BpsAction : std::uint64_t {
    SourceRead = 0, // the next length bytes of the target are the source's at the same place
    TargetRead = 1, // the next length bytes of the target follow in the patch
};

// Seven bits a byte, low bits first; the last byte has its top bit set. Each byte but the
// last also stands for one more than its bits, so that every number has one encoding only.
void appendNumber(std::vector<std::uint8_t>& patch, std::uint64_t number)
{
    while (true) {
        const auto low = static_cast<std::uint8_t>(number & 0x7F);
        number >>= 7;
        if (number == 0) {
            patch.push_back(0x80 | low);
            return;
        }
        patch.push_back(low);
        --number;
    }
}

void appendAction(std::vector<std::uint8_t>& patch, BpsAction action, std::uint64_t length)
{
    appendNumber(patch, (length - 1) << 2 | static_cast<std::uint64_t>(action));
}

void appendLittleEndian(std::vector<std::uint8_t>& patch, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        patch.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes)
{
    return static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), bytes.data(), bytes.size()));
}

std::vector<std::uint8_t> encodeBps(std::span<const std::uint8_t> source,
                                    std::span<const std::uint8_t> target)
{
    std::vector<std::uint8_t> patch{'B', 'P', 'S', '1'};
    appendNumber(patch, source.size());
    appendNumber(patch, target.size());
    appendNumber(patch, 0); // no metadata

    const auto stays = [&](std::size_t at) {
        return at < source.size() && source[at] == target[at];
    };
    std::size_t at = 0;
    while (at < target.size()) {
        const bool same = stays(at);
        const std::size_t start = at;
        while (at < target.size() && stays(at) == same)
            ++at;
        if (same) {
            appendAction(patch, BpsAction::SourceRead, at - start);
        } else {
            appendAction(patch, BpsAction::TargetRead, at - start);
            patch.insert(patch.end(), target.begin() + static_cast<std::ptrdiff_t>(start),
                         target.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }

    appendLittleEndian(patch, crc32Of(source));
    appendLittleEndian(patch, crc32Of(target));
    appendLittleEndian(patch, crc32Of(patch));
    return patch;
}

} // namespace VornicEditor
