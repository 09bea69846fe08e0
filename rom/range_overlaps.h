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

#include "rom/indexed_iterator.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The indices of one cluster's ranges, in the order given: read from RangeClusters::members,
// or, where the ranges came in file order, counted from the first.
class ClusterMembers final
{
public:
    ClusterMembers(const std::size_t* listed, std::size_t first, std::size_t count)
        : listed_(listed), first_(first), count_(count)
    {
    }

    std::size_t size() const { return count_; }
    std::size_t operator[](std::size_t i) const
    {
        return listed_ ? listed_[first_ + i] : first_ + i;
    }

    using Iterator = IndexedIterator<ClusterMembers, std::size_t>;
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, count_}; }

private:
    const std::size_t* listed_;
    std::size_t first_;
    std::size_t count_;
};

struct RangeClusters {
    std::vector<RangeCluster> clusters; // in file order
    // The ranges' indices, cluster by cluster; within a cluster in the order given, the order
    // the writes land in. Empty when the ranges came in file order: the clusters then hold
    // the ranges in the order given, first to last, and membersOf counts them, so that a
    // change of a million ranges keeps no list of a million indices.
    std::vector<std::size_t> members;
    std::size_t bufferSize = 0; // the bytes of every cluster together

    // Whether the clusters hold the ranges in the order given, each the next ones.
    bool inOrder() const { return members.empty(); }
    ClusterMembers membersOf(const RangeCluster& cluster) const
    {
        return {members.empty() ? nullptr : members.data(), cluster.first, cluster.count};
    }
};

RangeClusters clustersOf(std::span<const RangeExtent> ranges);

// Like clustersOf, but ranges that touch, or that at most maxGap bytes lie between, join too.
RangeClusters spansOf(std::span<const RangeExtent> ranges, std::int64_t maxGap);
// The same for count ranges handed out one at a time by extentOf: ranges in file order are
// asked for once each and none is kept; others are listed once, and go as above.
RangeClusters spansOf(std::size_t count, const std::function<RangeExtent(std::size_t)>& extentOf,
                      std::int64_t maxGap);

} // namespace VornicEditor
