#include "rom/range_overlaps.h"

#include <algorithm>
#include <numeric>

namespace VornicEditor
{
namespace
{

// A range joins the cluster before it when it starts before the cluster's end plus reach.
RangeClusters clustersWithin(std::span<const RangeExtent> ranges, std::int64_t reach)
{
    RangeClusters result;
    // Most changes come in file order already: then neither the order by offset nor the
    // members are kept as lists, and the k-th range by offset is the k-th given.
    const bool inOrder = std::is_sorted(
        ranges.begin(), ranges.end(),
        [](const RangeExtent& a, const RangeExtent& b) { return a.offset < b.offset; });
    std::vector<std::size_t> byOffset;
    if (!inOrder) {
        byOffset.resize(ranges.size());
        std::iota(byOffset.begin(), byOffset.end(), std::size_t{0});
        std::stable_sort(byOffset.begin(), byOffset.end(), [&](std::size_t a, std::size_t b) {
            return ranges[a].offset < ranges[b].offset;
        });
        result.members.reserve(ranges.size());
    }
    const auto nth = [&](std::size_t k) { return inOrder ? k : byOffset[k]; };

    for (std::size_t i = 0; i < ranges.size();) {
        RangeCluster cluster{ranges[nth(i)].offset, ranges[nth(i)].end(), i, 0, result.bufferSize};
        std::size_t next = i + 1;
        while (next < ranges.size() && ranges[nth(next)].offset < cluster.end + reach) {
            cluster.end = std::max(cluster.end, ranges[nth(next)].end());
            ++next;
        }
        cluster.count = next - i;
        if (!inOrder) {
            // Within the cluster, back to the order the writes land in.
            const auto from = byOffset.begin() + static_cast<std::ptrdiff_t>(i);
            const auto to = byOffset.begin() + static_cast<std::ptrdiff_t>(next);
            result.members.insert(result.members.end(), from, to);
            const auto members = result.members.end() - static_cast<std::ptrdiff_t>(cluster.count);
            if (cluster.count > 1 && !std::is_sorted(members, result.members.end()))
                std::sort(members, result.members.end());
        }
        result.bufferSize += static_cast<std::size_t>(cluster.end - cluster.start);
        result.clusters.push_back(cluster);
        i = next;
    }
    return result;
}

} // namespace

RangeClusters clustersOf(std::span<const RangeExtent> ranges)
{
    return clustersWithin(ranges, 0);
}

RangeClusters spansOf(std::span<const RangeExtent> ranges, std::int64_t maxGap)
{
    return clustersWithin(ranges, maxGap + 1);
}

} // namespace VornicEditor
