/*
 * Writes a set of byte ranges into an open ROM at the least cost that still puts a journal on the
 * disk first. Each variant gathers old and new bytes in one buffer, hands it to writeFloorJournal,
 * and then writes the ROM, syncs it and unlinks the journal. They differ in what they read and in
 * how many writes they make: one per range, or one per span of merged ranges. A failed or short
 * read or write is printed and the run goes on.
 */
#include "bench/journaled_floor.h"

#include "checksum/checksums.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace VornicEditor::Bench
{

void writeFloorJournal(const std::vector<std::uint8_t>& journal)
{
    const int log = ::open("floor-journal", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::write(log, journal.data(), journal.size()) != ssize_t(journal.size()))
        std::perror("floor journal");
    ::fdatasync(log);
    ::close(log);
    // Syncing a new file does not make its name durable: the directory entry needs an fsync of the
    // folder itself.
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
    ::fsync(folder);
    ::close(folder);
}

void journaledFloor(int rom, const std::vector<FloorRange>& ranges)
{
    std::vector<std::uint8_t> journal;
    std::vector<std::uint8_t> old;
    for (const FloorRange& r : ranges) {
        old.resize(r.bytes.size());
        if (::pread(rom, old.data(), old.size(), r.offset) != ssize_t(old.size()))
            std::perror("floor read");
        // Bare bytes, old then new, with no offsets or lengths: a range of 3 bytes adds 6.
        journal.insert(journal.end(), old.begin(), old.end());
        journal.insert(journal.end(), r.bytes.begin(), r.bytes.end());
    }
    writeFloorJournal(journal);
    for (const FloorRange& r : ranges) {
        if (::pwrite(rom, r.bytes.data(), r.bytes.size(), r.offset) != ssize_t(r.bytes.size()))
            std::perror("floor write");
    }
    ::fdatasync(rom);
    ::unlink("floor-journal");
}

void mergedJournaledFloor(int rom, const std::vector<FloorRange>& ranges)
{
    const off_t size = ::lseek(rom, 0, SEEK_END);
    std::vector<std::uint8_t> before(static_cast<std::size_t>(size));
    if (::pread(rom, before.data(), before.size(), 0) != ssize_t(before.size()))
        std::perror("floor read");
    // The volatile store keeps the compiler from dropping a checksum whose value nothing uses.
    volatile std::uint32_t crc = crc32Of(before);
    (void)crc;
    std::vector<std::uint8_t> after = before;
    // The copy does not grow the image, so a range must end within the ROM.
    for (const FloorRange& r : ranges)
        std::copy(r.bytes.begin(), r.bytes.end(), after.begin() + r.offset);
    mergedJournaledFloor(rom, ranges, before, after);
}

void mergedJournaledFloor(int rom, const std::vector<FloorRange>& ranges,
                          const std::vector<std::uint8_t>& before,
                          const std::vector<std::uint8_t>& after)
{
    std::vector<std::pair<std::size_t, std::size_t>> spans; // start, end
    spans.reserve(ranges.size());
    for (const FloorRange& r : ranges)
        spans.emplace_back(r.offset, r.offset + r.bytes.size());
    if (!std::is_sorted(spans.begin(), spans.end()))
        std::sort(spans.begin(), spans.end());
    std::size_t merged = 0;
    // Merges in place, with merged the index of the last span kept. From 0-10, 74-80 and 145-150,
    // the second joins (74 <= 10 + 64) to make 0-80, and the third stays apart (145 > 144).
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first <= spans[merged].second + 64)
            spans[merged].second = std::max(spans[merged].second, spans[i].second);
        else
            spans[++merged] = spans[i];
    }
    // Without the test for empty, no ranges would leave one span of no bytes.
    spans.resize(spans.empty() ? 0 : merged + 1);

    std::vector<std::uint8_t> journal;
    for (const auto& [start, end] : spans) {
        journal.insert(journal.end(), before.begin() + std::ptrdiff_t(start),
                       before.begin() + std::ptrdiff_t(end));
        journal.insert(journal.end(), after.begin() + std::ptrdiff_t(start),
                       after.begin() + std::ptrdiff_t(end));
    }
    writeFloorJournal(journal);
    for (const auto& [start, end] : spans) {
        if (::pwrite(rom, after.data() + start, end - start, off_t(start)) != ssize_t(end - start))
            std::perror("floor write");
    }
    ::fdatasync(rom);
    ::unlink("floor-journal");
}

} // namespace VornicEditor::Bench
