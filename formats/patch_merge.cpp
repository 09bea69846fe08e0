#include "formats/patch_merge.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <queue>

namespace VornicEditor
{
namespace
{

// One write of one patch; the writes are numbered patch by patch in their order, so that of
// two writes of a patch the later one has the higher number.
struct Segment {
    // Covers start up to but not including end; data points at the byte for start and is borrowed
    // from the caller.
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    const std::uint8_t* data = nullptr;
    std::size_t patch = 0;
};

// Per patch, its writes that cover the sweep's place, the latest on top; writes that have
// ended are dropped when they reach the top.
using LatestFirst = std::priority_queue<std::uint32_t>;

// What a patch writes at offset, through the write on top of its heap.
const std::uint8_t* bytesAt(const Segment& segment, std::uint64_t offset)
{
    return segment.data + (offset - segment.start);
}

// The first offset in [from, to) where the two writes disagree, if any.
std::optional<std::uint64_t> firstDisagreement(const Segment& a, const Segment& b,
                                               std::uint64_t from, std::uint64_t to)
{
    const std::uint8_t* left = bytesAt(a, from);
    const std::uint8_t* right = bytesAt(b, from);
    const std::size_t length = static_cast<std::size_t>(to - from);
    // Most of the work is one comparison of the whole stretch; the search for the exact offset
    // runs just when it fails.
    if (std::memcmp(left, right, length) == 0)
        return std::nullopt;
    const auto differs = std::mismatch(left, left + length, right).first;
    return from + std::uint64_t(differs - left);
}

class Sweep
{
public:
    explicit Sweep(std::span<const PatchWrites> patches) : m_tops(patches.size())
    {
        for (std::size_t p = 0; p < patches.size(); ++p) {
            for (const PatchWrite& write : patches[p].writes) {
                // An empty write covers no offset, so it gets no segment.
                if (!write.bytes.empty())
                    m_segments.push_back(
                        {write.offset, write.offset + write.bytes.size(), write.bytes.data(), p});
            }
        }
        m_byStart.resize(m_segments.size());
        for (std::uint32_t i = 0; i < m_byStart.size(); ++i)
            m_byStart[i] = i;
        // Only the indexes are sorted. m_segments must keep its order, because a segment's index
        // there decides which of a patch's writes wins.
        std::stable_sort(m_byStart.begin(), m_byStart.end(), [&](std::uint32_t a, std::uint32_t b) {
            return m_segments[a].start < m_segments[b].start;
        });
    }

    MergedWrites run()
    {
        std::size_t nextStart = 0;
        std::uint64_t at = 0;
        std::vector<std::size_t> active;
        while (true) {
            if (active.empty()) {
                if (nextStart == m_byStart.size())
                    break;
                at = std::max(at, m_segments[m_byStart[nextStart]].start);
            }
            while (nextStart < m_byStart.size() && m_segments[m_byStart[nextStart]].start == at) {
                const std::uint32_t index = m_byStart[nextStart++];
                m_tops[m_segments[index].patch].push(index);
            }
            // The place where some patch's latest write ends, or a later write begins.
            std::uint64_t to = nextStart < m_byStart.size()
                                   ? m_segments[m_byStart[nextStart]].start
                                   : std::numeric_limits<std::uint64_t>::max();
            findActive(at, active, to);
            if (active.empty())
                continue;
            take(active, at, to);
            if (m_merged.collided && m_merged.collision.offsets.size() == kCollisionOffsetsNamed)
                break;
            at = to;
        }
        if (m_merged.collided) {
            m_merged.ranges.clear();
            m_merged.bytes.clear();
        }
        return std::move(m_merged);
    }

private:
    const Segment& latest(std::size_t patch) const { return m_segments[m_tops[patch].top()]; }

    // The patches with a write over `at`, once the writes ended by then are dropped; `to` comes
    // down to where the first of their latest writes ends.
    void findActive(std::uint64_t at, std::vector<std::size_t>& active, std::uint64_t& to)
    {
        active.clear();
        for (std::size_t p = 0; p < m_tops.size(); ++p) {
            LatestFirst& top = m_tops[p];
            while (!top.empty() && m_segments[top.top()].end <= at)
                top.pop();
            if (top.empty())
                continue;
            active.push_back(p);
            to = std::min(to, m_segments[top.top()].end);
        }
    }

    // The bytes from `from` to `to`, which each active patch writes with a single write.
    void take(const std::vector<std::size_t>& active, std::uint64_t from, std::uint64_t to)
    {
        if (m_merged.collided) {
            collectMore(active, from, to);
            return;
        }
        // Active patches are listed in ascending order, which keeps firstPatch below secondPatch.
        // The lowest offset wins, and on a tie the pair found first stays.
        for (std::size_t i = 0; i < active.size(); ++i) {
            for (std::size_t j = i + 1; j < active.size(); ++j) {
                const auto offset =
                    firstDisagreement(latest(active[i]), latest(active[j]), from, to);
                if (offset && (!m_merged.collided || *offset < m_merged.collision.offsets[0]))
                    collide(active[i], active[j], *offset);
            }
        }
        if (m_merged.collided) {
            // The same pair's next disagreements, in this stretch and after it.
            const std::uint64_t first = m_merged.collision.offsets[0];
            m_merged.collision.offsets.resize(1);
            collectMore(active, first + 1, to);
            return;
        }
        // All active patches agree on this stretch, so the first one's bytes stand for them all.
        const Segment& write = latest(active[0]);
        const auto length = static_cast<std::size_t>(to - from);
        // A stretch that begins where the last range ends extends it: stretches 0 to 2, 2 to 4 and
        // 4 to 10 come out as one range of length 10.
        if (m_merged.ranges.empty() ||
            m_merged.ranges.back().offset + m_merged.ranges.back().length != from)
            m_merged.ranges.push_back({from, 0, m_merged.bytes.size()});
        m_merged.ranges.back().length += length;
        const std::uint8_t* bytes = bytesAt(write, from);
        m_merged.bytes.insert(m_merged.bytes.end(), bytes, bytes + length);
    }

    // Replaces any collision noted before. It must run while the heaps still stand at this
    // stretch, as it reads both bytes through them.
    void collide(std::size_t first, std::size_t second, std::uint64_t offset)
    {
        WriteCollision& collision = m_merged.collision;
        m_merged.collided = true;
        collision.firstPatch = first;
        collision.secondPatch = second;
        collision.offsets = {offset};
        collision.firstByte = *bytesAt(latest(first), offset);
        collision.secondByte = *bytesAt(latest(second), offset);
    }

    void collectMore(const std::vector<std::size_t>& active, std::uint64_t from, std::uint64_t to)
    {
        WriteCollision& collision = m_merged.collision;
        // A patch that is not active here has an empty heap, and latest() may not be called on it.
        const bool both = std::count(active.begin(), active.end(), collision.firstPatch) &&
                          std::count(active.begin(), active.end(), collision.secondPatch);
        if (!both)
            return;
        const Segment& a = latest(collision.firstPatch);
        const Segment& b = latest(collision.secondPatch);
        // Resuming one past each hit lists neighbouring offsets singly: a difference at 8 and 9
        // gives two entries.
        while (from < to && collision.offsets.size() < kCollisionOffsetsNamed) {
            const auto offset = firstDisagreement(a, b, from, to);
            if (!offset)
                return;
            collision.offsets.push_back(*offset);
            from = *offset + 1;
        }
    }

    std::vector<Segment> m_segments;
    std::vector<std::uint32_t> m_byStart;
    std::vector<LatestFirst> m_tops;
    MergedWrites m_merged;
};

} // namespace

// The result holds copies of the bytes and no pointers into the patches.
MergedWrites mergePatchWrites(std::span<const PatchWrites> patches)
{
    return Sweep(patches).run();
}

PatchWrites writesOfIps(std::string name, const IpsDecoding& decoding, const IpsRunBytes& runs)
{
    PatchWrites patch{std::move(name), {}};
    patch.writes.reserve(decoding.records.size());
    for (const IpsPatchRecord& record : decoding.records)
        patch.writes.push_back({std::uint64_t(record.offset), runs.of(record)});
    return patch;
}

PatchWrites writesOfBps(std::string name, std::span<const std::uint8_t> source,
                        std::span<const std::uint8_t> target)
{
    PatchWrites patch{std::move(name), {}};
    // The source is only compared; the writes view the target.
    for (const ByteRange& range : differingRanges(source, target))
        patch.writes.push_back({range.offset, target.subspan(range.offset, range.length)});
    return patch;
}

} // namespace VornicEditor
