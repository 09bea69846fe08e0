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

// The actions in order, a run of SourceRead held back until the next TargetRead, so that
// unchanged bytes on either side of a write that changes nothing read as one run.
class ActionWriter
{
public:
    explicit ActionWriter(std::vector<std::uint8_t>& patch) : m_patch(patch) {}

    void same(std::size_t length) { m_same += length; }

    void changed(std::span<const std::uint8_t> bytes)
    {
        flush();
        appendAction(m_patch, BpsAction::TargetRead, bytes.size());
        m_patch.insert(m_patch.end(), bytes.begin(), bytes.end());
    }

    void flush()
    {
        if (m_same > 0)
            appendAction(m_patch, BpsAction::SourceRead, m_same);
        m_same = 0;
    }

private:
    std::vector<std::uint8_t>& m_patch;
    std::size_t m_same = 0;
};

std::vector<std::uint8_t> patchHeader(std::size_t sourceSize, std::size_t targetSize)
{
    std::vector<std::uint8_t> patch{'B', 'P', 'S', '1'};
    appendNumber(patch, sourceSize);
    appendNumber(patch, targetSize);
    appendNumber(patch, 0); // no metadata
    return patch;
}

void appendChecksums(std::vector<std::uint8_t>& patch, std::uint32_t sourceCrc,
                     std::uint32_t targetCrc)
{
    appendLittleEndian(patch, sourceCrc);
    appendLittleEndian(patch, targetCrc);
    appendLittleEndian(patch, crc32Of(patch));
}

} // namespace

std::vector<std::uint8_t> encodeBpsOverwrite(std::span<const std::uint8_t> source,
                                             const MergedWrites& writes)
{
    std::vector<std::uint8_t> patch = patchHeader(source.size(), source.size());
    ActionWriter actions(patch);
    // One pass over the source; the target's CRC-32 follows from the bytes the writes change.
    const std::uint32_t sourceCrc = crc32Of(source);
    std::uint32_t targetCrc = sourceCrc;
    std::size_t at = 0;
    for (const MergedRange& range : writes.ranges) {
        const auto start = static_cast<std::size_t>(range.offset);
        actions.same(start - at);
        const std::span<const std::uint8_t> before = source.subspan(start, range.length);
        const std::span<const std::uint8_t> after = writes.bytesOf(range);
        targetCrc = crc32WithChange(targetCrc, source.size(), start, before, after);
        for (std::size_t i = 0; i < range.length;) {
            const std::size_t changed = firstDifference(before, after, i, range.length);
            actions.same(changed - i);
            const std::size_t same = firstSameByte(before, after, changed, range.length);
            if (same > changed)
                actions.changed(after.subspan(changed, same - changed));
            i = same;
        }
        at = start + range.length;
    }
    actions.same(source.size() - at);
    actions.flush();
    appendChecksums(patch, sourceCrc, targetCrc);
    return patch;
}

std::vector<std::uint8_t> encodeBps(std::span<const std::uint8_t> source,
                                    std::span<const std::uint8_t> target)
{
    std::vector<std::uint8_t> patch = patchHeader(source.size(), target.size());
    ActionWriter actions(patch);
    // Runs that stay and runs that change alternate; a change that reaches the source's end
    // runs on to the target's, carrying what the target has past it.
    const std::size_t common = std::min(source.size(), target.size());
    std::size_t at = 0;
    while (at < target.size()) {
        const std::size_t changed = firstDifference(source, target, at, common);
        actions.same(changed - at);
        std::size_t same = firstSameByte(source, target, changed, common);
        if (same >= common)
            same = target.size();
        if (same > changed)
            actions.changed(target.subspan(changed, same - changed));
        at = same;
    }
    actions.flush();
    appendChecksums(patch, crc32Of(source), crc32Of(target));
    return patch;
}

} // namespace VornicEditor
