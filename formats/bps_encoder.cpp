#include "formats/bps_encoder.h"

#include "formats/byte_runs.h"
#include "formats/patch_numbers.h"
#include "formats/suffix_index.h"

#include <algorithm>
#include <array>
#include <optional>

namespace VornicEditor
{
namespace
{

enum class BpsAction : std::uint64_t {
    SourceRead = 0, // the next length bytes of the target are the source's at the same place
    TargetRead = 1, // the next length bytes of the target follow in the patch
    SourceCopy = 2, // the next length bytes are the source's from a place of their own
    TargetCopy = 3, // the next length bytes repeat the target from an earlier place
};

// An action other than TargetRead: `from` is where a copy reads, in the source or the
// target.
struct Action {
    BpsAction kind = BpsAction::SourceRead;
    std::size_t length = 0;
    std::size_t from = 0;
};

// The cost model. An action costs its number (length and kind) and, for a copy, the move of
// its reading place from where the last copy of its kind stopped, signed. A byte carried by
// TargetRead costs one byte, and a run of them one number more. So an action that builds as
// many bytes as it costs is worth taking where no bytes are being carried (carrying them
// would cost that number more), and one that builds more where it breaks a run of carried
// bytes (which it ends, and which may need to start again after it).
constexpr std::ptrdiff_t kWorthAfterCarried = 1;
constexpr std::ptrdiff_t kWorthAlone = 0;
// A SourceRead this long is taken without looking for a copy: nothing is cheaper per byte,
// and the same bytes at the same place are what most of a ROM's patch is.
constexpr std::size_t kTakenAtOnce = 64;
// The neighbours looked at on either side of a pattern in the suffix index.
constexpr std::size_t kNeighbours = 8;
// The distances at which a repeat of the bytes just built is looked for directly, so that a
// run of one byte, or of a 16-bit or 32-bit value, is found without the index.
constexpr std::array<std::size_t, 3> kRepeatDistances{1, 2, 4};

std::uint64_t signedMove(std::size_t from, std::size_t to)
{
    return to >= from ? std::uint64_t(to - from) << 1 : std::uint64_t(from - to) << 1 | 1;
}

std::uint64_t actionNumber(BpsAction kind, std::size_t length)
{
    return std::uint64_t(length - 1) << 2 | static_cast<std::uint64_t>(kind);
}

// The actions in order, bytes to carry gathered until the next other action.
class ActionWriter
{
public:
    ActionWriter(std::vector<std::uint8_t>& patch, std::span<const std::uint8_t> target)
        : m_patch(patch), m_target(target)
    {
    }

    bool carrying() const { return m_carried.has_value(); }

    void carry(std::size_t at)
    {
        if (!m_carried)
            m_carried = at;
    }

    std::size_t cost(const Action& action) const
    {
        std::size_t size = patchNumberSize(actionNumber(action.kind, action.length));
        if (action.kind == BpsAction::SourceCopy)
            size += patchNumberSize(signedMove(m_sourcePlace, action.from));
        else if (action.kind == BpsAction::TargetCopy)
            size += patchNumberSize(signedMove(m_targetPlace, action.from));
        return size;
    }

    void take(const Action& action, std::size_t at)
    {
        flushCarried(at);
        appendPatchNumber(m_patch, actionNumber(action.kind, action.length));
        if (action.kind == BpsAction::SourceCopy) {
            appendPatchNumber(m_patch, signedMove(m_sourcePlace, action.from));
            m_sourcePlace = action.from + action.length;
        } else if (action.kind == BpsAction::TargetCopy) {
            appendPatchNumber(m_patch, signedMove(m_targetPlace, action.from));
            m_targetPlace = action.from + action.length;
        }
    }

    void flushCarried(std::size_t end)
    {
        if (!m_carried)
            return;
        const std::size_t start = *m_carried;
        m_carried.reset();
        carryBytes(m_target.subspan(start, end - start));
    }

    void carryBytes(std::span<const std::uint8_t> bytes)
    {
        appendPatchNumber(m_patch, actionNumber(BpsAction::TargetRead, bytes.size()));
        m_patch.insert(m_patch.end(), bytes.begin(), bytes.end());
    }

private:
    std::vector<std::uint8_t>& m_patch;
    std::span<const std::uint8_t> m_target;
    std::optional<std::size_t> m_carried; // where the bytes to carry start
    std::size_t m_sourcePlace = 0;
    std::size_t m_targetPlace = 0;
};

// How many bytes from a[0] and b[0] on agree, up to limit.
std::size_t agreement(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                      std::size_t limit)
{
    return firstDifference(a, b, 0, limit);
}

// The best action at each place of the target: the SourceRead there, repeats at short
// distances, and with an index over the source followed by the target, copies from any place
// of either that the index finds near.
class ActionChooser
{
public:
    ActionChooser(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
                  const SuffixIndex* sourceThenTarget)
        : m_source(source), m_target(target), m_index(sourceThenTarget)
    {
    }

    // The action worth most at `at`, by the writer's costs, with its worth: bytes built less
    // bytes it costs. A length of 0 when there is none.
    std::pair<Action, std::ptrdiff_t> best(std::size_t at, const ActionWriter& writer) const
    {
        Action chosen;
        std::ptrdiff_t worth = 0;
        const auto consider = [&](const Action& action) {
            if (action.length == 0)
                return;
            const std::ptrdiff_t actionWorth =
                std::ptrdiff_t(action.length) - std::ptrdiff_t(writer.cost(action));
            if (chosen.length == 0 || actionWorth > worth) {
                chosen = action;
                worth = actionWorth;
            }
        };
        const std::span<const std::uint8_t> ahead = m_target.subspan(at);
        if (at < m_source.size()) {
            const std::size_t same = agreement(m_source.subspan(at), ahead,
                                               std::min(m_source.size() - at, ahead.size()));
            consider({BpsAction::SourceRead, same, at});
            if (same >= kTakenAtOnce)
                return {chosen, worth};
        }
        for (const std::size_t distance : kRepeatDistances) {
            if (distance <= at && m_target[at - distance] == m_target[at])
                consider({BpsAction::TargetCopy,
                          agreement(m_target.subspan(at - distance), ahead, ahead.size()),
                          at - distance});
        }
        if (m_index) {
            for (const std::size_t place : m_index->nearest(ahead, kNeighbours)) {
                if (place < m_source.size()) {
                    const std::span<const std::uint8_t> from = m_source.subspan(place);
                    consider({BpsAction::SourceCopy,
                              agreement(from, ahead, std::min(from.size(), ahead.size())), place});
                } else if (const std::size_t from = place - m_source.size(); from < at) {
                    consider({BpsAction::TargetCopy,
                              agreement(m_target.subspan(from), ahead, ahead.size()), from});
                }
            }
        }
        return {chosen, worth};
    }

private:
    std::span<const std::uint8_t> m_source;
    std::span<const std::uint8_t> m_target;
    const SuffixIndex* m_index;
};

std::vector<std::uint8_t> patchHeader(std::size_t sourceSize, std::size_t targetSize,
                                      std::span<const std::uint8_t> metadata)
{
    std::vector<std::uint8_t> patch{'B', 'P', 'S', '1'};
    appendPatchNumber(patch, sourceSize);
    appendPatchNumber(patch, targetSize);
    appendPatchNumber(patch, metadata.size());
    patch.insert(patch.end(), metadata.begin(), metadata.end());
    return patch;
}

void appendChecksums(std::vector<std::uint8_t>& patch, std::uint32_t sourceCrc,
                     std::uint32_t targetCrc)
{
    appendLittleEndian32(patch, sourceCrc);
    appendLittleEndian32(patch, targetCrc);
    appendLittleEndian32(patch, crc32Of(patch));
}

void appendActions(std::vector<std::uint8_t>& patch, std::span<const std::uint8_t> source,
                   std::span<const std::uint8_t> target, const SuffixIndex* index,
                   RomProgress* progress)
{
    ActionWriter writer(patch, target);
    const ActionChooser chooser(source, target, index);
    ProgressSteps steps(progress, RomStage::Comparing, target.size());
    std::size_t at = 0;
    while (at < target.size()) {
        const std::size_t from = at;
        auto [action, worth] = chooser.best(at, writer);
        const std::ptrdiff_t needed = writer.carrying() ? kWorthAfterCarried : kWorthAlone;
        if (action.length > 0 && worth >= needed && action.length < kTakenAtOnce &&
            at + 1 < target.size()) {
            // A better action one byte on is worth the byte carried to reach it.
            const auto [next, nextWorth] = chooser.best(at + 1, writer);
            if (next.length > 0 && nextWorth > worth + 1)
                worth = 0;
        }
        if (action.length > 0 && worth >= needed) {
            writer.take(action, at);
            at += action.length;
        } else {
            writer.carry(at);
            ++at;
        }
        steps.advance(at - from);
    }
    writer.flushCarried(target.size());
}

} // namespace

std::vector<std::uint8_t> encodeBps(std::span<const std::uint8_t> source,
                                    std::span<const std::uint8_t> target,
                                    std::span<const std::uint8_t> metadata, RomProgress* progress)
{
    // One index over both, so that a copy may come from either. Without the memory for it, or
    // past the index's reach, the patch is made without copies from afar.
    std::vector<std::uint8_t> both;
    std::optional<SuffixIndex> index;
    try {
        if (source.size() + target.size() <= SuffixIndex::kLargestText) {
            both.reserve(source.size() + target.size());
            both.insert(both.end(), source.begin(), source.end());
            both.insert(both.end(), target.begin(), target.end());
            index = SuffixIndex::build(both);
        }
    } catch (const std::bad_alloc&) {
        index.reset();
    }

    std::vector<std::uint8_t> patch = patchHeader(source.size(), target.size(), metadata);
    appendActions(patch, source, target, index ? &*index : nullptr, progress);
    appendChecksums(patch, crc32Of(source), crc32Of(target));
    return patch;
}

std::vector<std::uint8_t> encodeBpsOverwrite(std::span<const std::uint8_t> source,
                                             const MergedWrites& writes,
                                             std::span<const std::uint8_t> metadata)
{
    std::vector<std::uint8_t> patch = patchHeader(source.size(), source.size(), metadata);
    ActionWriter writer(patch, {});
    // Bytes the writes leave as they were read in place, with the unchanged bytes around them.
    std::size_t same = 0;
    const auto carry = [&](std::span<const std::uint8_t> bytes) {
        if (same > 0)
            writer.take({BpsAction::SourceRead, same, 0}, 0);
        same = 0;
        writer.carryBytes(bytes);
    };
    // One pass over the source; the target's CRC-32 follows from the bytes the writes change.
    const std::uint32_t sourceCrc = crc32Of(source);
    std::uint32_t targetCrc = sourceCrc;
    std::size_t at = 0;
    for (const MergedRange& range : writes.ranges) {
        const auto start = static_cast<std::size_t>(range.offset);
        same += start - at;
        const std::span<const std::uint8_t> before = source.subspan(start, range.length);
        const std::span<const std::uint8_t> after = writes.bytesOf(range);
        targetCrc = crc32WithChange(targetCrc, source.size(), start, before, after);
        for (std::size_t i = 0; i < range.length;) {
            const std::size_t changed = firstDifference(before, after, i, range.length);
            same += changed - i;
            const std::size_t unchanged = firstSameByte(before, after, changed, range.length);
            if (unchanged > changed)
                carry(after.subspan(changed, unchanged - changed));
            i = unchanged;
        }
        at = start + range.length;
    }
    same += source.size() - at;
    if (same > 0)
        writer.take({BpsAction::SourceRead, same, 0}, 0);
    appendChecksums(patch, sourceCrc, targetCrc);
    return patch;
}

} // namespace VornicEditor
