#include "formats/bps_encoder.h"

#include "formats/byte_runs.h"

#include <algorithm>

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

void appendTargetRead(std::vector<std::uint8_t>& patch, std::span<const std::uint8_t> target,
                      std::size_t from, std::size_t to)
{
    appendAction(patch, BpsAction::TargetRead, to - from);
    patch.insert(patch.end(), target.begin() + std::ptrdiff_t(from),
                 target.begin() + std::ptrdiff_t(to));
}

} // namespace

std::vector<std::uint8_t> encodeBps(std::span<const std::uint8_t> source,
                                    std::span<const std::uint8_t> target)
{
    std::vector<std::uint8_t> patch{'B', 'P', 'S', '1'};
    appendNumber(patch, source.size());
    appendNumber(patch, target.size());
    appendNumber(patch, 0); // no metadata

    // Runs that stay and runs that change alternate; a change that reaches the source's end
    // runs on to the target's, carrying what the target has past it.
    const std::size_t common = std::min(source.size(), target.size());
    std::size_t at = 0;
    while (at < target.size()) {
        if (const std::size_t changed = firstDifference(source, target, at, common); changed > at) {
            appendAction(patch, BpsAction::SourceRead, changed - at);
            at = changed;
            continue;
        }
        std::size_t same = firstSameByte(source, target, at, common);
        if (same >= common)
            same = target.size();
        appendTargetRead(patch, target, at, same);
        at = same;
    }

    appendLittleEndian(patch, crc32Of(source));
    appendLittleEndian(patch, crc32Of(target));
    appendLittleEndian(patch, crc32Of(patch));
    return patch;
}

} // namespace VornicEditor
