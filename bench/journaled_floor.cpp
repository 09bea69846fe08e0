/*
 * The ROM is written only in a second pass, once the journal and its folder entry have been
 * synced. A read or write that falls short is printed to stderr and the run goes on.
 */
#include "bench/journaled_floor.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace VornicEditor::Bench
{

void journaledFloor(int rom, const std::vector<FloorRange>& ranges)
{
    std::vector<std::uint8_t> journal;
    std::vector<std::uint8_t> old;
    for (const FloorRange& r : ranges) {
        old.resize(r.bytes.size());
        if (::pread(rom, old.data(), old.size(), r.offset) != ssize_t(old.size()))
            std::perror("floor read");
        journal.insert(journal.end(), old.begin(), old.end());
        journal.insert(journal.end(), r.bytes.begin(), r.bytes.end());
    }
    const int log = ::open("floor-journal", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::write(log, journal.data(), journal.size()) != ssize_t(journal.size()))
        std::perror("floor journal");
    ::fdatasync(log);
    ::close(log);
    // Syncing the file alone does not make its new directory entry durable; the folder needs an
    // fsync of its own before the ROM is touched.
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
    ::fsync(folder);
    ::close(folder);
    for (const FloorRange& r : ranges) {
        if (::pwrite(rom, r.bytes.data(), r.bytes.size(), r.offset) != ssize_t(r.bytes.size()))
            std::perror("floor write");
    }
    ::fdatasync(rom);
    ::unlink("floor-journal");
}

} // namespace VornicEditor::Bench
