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
    std::vector<std::size_t> byOffset(ranges.size());
    std::iota(byOffset.begin(), byOffset.end(), std::size_t{0});
    // Most changes come in file order already; then the sort has nothing to do.
    const auto earlier = [&](std::size_t a, std::size_t b) {
        return ranges[a].offset < ranges[b].offset;
    };
    if (!std::is_sorted(byOffset.begin(), byOffset.end(), earlier))
        std::stable_sort(byOffset.begin(), byOffset.end(), earlier);

    result.members.reserve(ranges.size());
    for (std::size_t i = 0; i < byOffset.size();) {
        RangeCluster cluster{ranges[byOffset[i]].offset, ranges[byOffset[i]].end(),
                             result.members.size(), 0, result.bufferSize};
        result.members.push_back(byOffset[i]);
        std::size_t next = i + 1;
        while (next < byOffset.size() && ranges[byOffset[next]].offset < cluster.end + reach) {
            cluster.end = std::max(cluster.end, ranges[byOffset[next]].end());
            result.members.push_back(byOffset[next]);
            ++next;
        }
        cluster.count = next - i;
        // Within the cluster, back to the order the writes land in.
        const auto members = result.members.begin() + static_cast<std::ptrdiff_t>(cluster.first);
        if (cluster.count > 1 && !std::is_sorted(members, result.members.end()))
            std::sort(members, result.members.end());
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
