#include "rom/range_overlaps.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace VornicEditor
{
namespace
{

// A range joins the cluster before it when it starts before the cluster's end plus reach.
// Ranges in file order, as most changes come, in one pass that asks for each range once and
// keeps neither an order nor the members; nothing when a range starts before the one before
// it.
template <typename ExtentOf>
std::optional<RangeClusters> clustersInOrder(std::size_t count, const ExtentOf& extentOf,
                                             std::int64_t reach)
{
    RangeClusters result;
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const RangeExtent range = extentOf(i);
        if (i > 0 && range.offset < previous)
            return std::nullopt;
        previous = range.offset;
        RangeCluster* const last = result.clusters.empty() ? nullptr : &result.clusters.back();
        if (last && range.offset < last->end + reach) {
            last->end = std::max(last->end, range.end());
            ++last->count;
            continue;
        }
        if (last)
            result.bufferSize += static_cast<std::size_t>(last->end - last->start);
        result.clusters.push_back({range.offset, range.end(), i, 1, result.bufferSize});
    }
    if (!result.clusters.empty())
        result.bufferSize +=
            static_cast<std::size_t>(result.clusters.back().end - result.clusters.back().start);
    return result;
}

RangeClusters clustersWithin(std::span<const RangeExtent> ranges, std::int64_t reach)
{
    if (std::optional<RangeClusters> inOrder = clustersInOrder(
            ranges.size(), [&](std::size_t i) { return ranges[i]; }, reach))
        return std::move(*inOrder);

    RangeClusters result;
    std::vector<std::size_t> byOffset(ranges.size());
    std::iota(byOffset.begin(), byOffset.end(), std::size_t{0});
    std::stable_sort(byOffset.begin(), byOffset.end(), [&](std::size_t a, std::size_t b) {
        return ranges[a].offset < ranges[b].offset;
    });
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

RangeClusters spansOf(std::size_t count, const std::function<RangeExtent(std::size_t)>& extentOf,
                      std::int64_t maxGap)
{
    if (std::optional<RangeClusters> inOrder = clustersInOrder(count, extentOf, maxGap + 1))
        return std::move(*inOrder);
    std::vector<RangeExtent> ranges;
    ranges.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        ranges.push_back(extentOf(i));
    return spansOf(ranges, maxGap);
}

} // namespace VornicEditor
