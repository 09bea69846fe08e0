// Which ranges of a change overlap, found with one sort and one sweep, so that a change of
// any number of ranges is checked, read, journaled and put back in time that grows with its
// size, not with its square.
//
// Ranges that overlap, directly or through others, form one cluster: the smallest span of
// the file that holds them all and no byte of any other. A cluster is read in one call and
// its bytes worked out in memory; a range that overlaps nothing is a cluster of its own.
//
// A change goes further (spansOf): ranges that lie close join one span, the bytes between
// them carried as they are, so that a change of many small records costs a call per span,
// not per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace VornicEditor
{

struct RangeExtent {
    std::int64_t offset = 0;
    std::int64_t length = 0;

    std::int64_t end() const { return offset + length; }
};

struct RangeCluster {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::size_t first = 0; // where its ranges start in RangeClusters::members
    std::size_t count = 0;
    std::size_t bufferAt = 0; // where its bytes start in a buffer of all clusters' bytes
};

struct RangeClusters {
    std::vector<RangeCluster> clusters; // in file order
    // The ranges' indices, cluster by cluster; within a cluster in the order given, the order
    // the writes land in.
    std::vector<std::size_t> members;
    std::size_t bufferSize = 0; // the bytes of every cluster together

    std::span<const std::size_t> membersOf(const RangeCluster& cluster) const
    {
        return std::span(members).subspan(cluster.first, cluster.count);
    }
};

RangeClusters clustersOf(std::span<const RangeExtent> ranges);

// Like clustersOf, but ranges that touch, or that at most maxGap bytes lie between, join too.
RangeClusters spansOf(std::span<const RangeExtent> ranges, std::int64_t maxGap);

} // namespace VornicEditor
