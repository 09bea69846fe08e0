// How long one Apply of each patch takes on a 4 MiB image, with and without the sync to the
// disk, with and without its rollback journal, and how many system calls it makes, against
// the least an Apply could do: open, read the old bytes, write the new ones, close.
#include "bench/apply_ips_bench.h"
#include "bench/apply_patches_bench.h"
#include "bench/child_process.h"
#include "bench/journaled_floor.h"
#include "bench/show_bench.h"
#include "checksum/checksums.h"
#include "patch/catalogue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace VornicEditor;
using Clock = std::chrono::steady_clock;

namespace
{

// Passes every call on to the system and counts it.
class CountingFileIo final : public FileIo
{
public:
    int calls = 0;
    int openExisting(const std::string& path) override
    {
        return count(systemFileIo().openExisting(path));
    }
    int openForReading(const std::string& path) override
    {
        return count(systemFileIo().openForReading(path));
    }
    int openForReadingNoFollow(const std::string& path) override
    {
        return count(systemFileIo().openForReadingNoFollow(path));
    }
    int linkStatus(const std::string& path, RomFileStatus& out) override
    {
        return count(systemFileIo().linkStatus(path, out));
    }
    int setPermissions(int fd, int permissions) override
    {
        return count(systemFileIo().setPermissions(fd, permissions));
    }
    std::uint32_t currentUser() override { return count(systemFileIo().currentUser()); }
    int createExclusive(const std::string& path, int permissions) override
    {
        return count(systemFileIo().createExclusive(path, permissions));
    }
    int status(int fd, RomFileStatus& out) override
    {
        return count(systemFileIo().status(fd, out));
    }
    int statusOfPath(const std::string& path, RomFileStatus& out) override
    {
        return count(systemFileIo().statusOfPath(path, out));
    }
    int checkWritable(const std::string& path) override
    {
        return count(systemFileIo().checkWritable(path));
    }
    std::int64_t readAt(int fd, void* b, std::size_t n, std::int64_t at) override
    {
        return count(systemFileIo().readAt(fd, b, n, at));
    }
    std::int64_t writeAt(int fd, const void* b, std::size_t n, std::int64_t at) override
    {
        return count(systemFileIo().writeAt(fd, b, n, at));
    }
    int sync(int fd) override { return count(systemFileIo().sync(fd)); }
    // Opening the directory, syncing it and closing it again: three calls.
    int syncDirectoryOf(const std::string& path) override
    {
        calls += 2;
        return count(systemFileIo().syncDirectoryOf(path));
    }
    int remove(const std::string& path) override { return count(systemFileIo().remove(path)); }
    int replace(const std::string& from, const std::string& to) override
    {
        return count(systemFileIo().replace(from, to));
    }
    // Looking at the file and changing the open one's bits: two calls.
    int copyPermissions(int fd, const std::string& path) override
    {
        ++calls;
        return count(systemFileIo().copyPermissions(fd, path));
    }
    int tryLock(int fd) override { return count(systemFileIo().tryLock(fd)); }
    int close(int fd) override { return count(systemFileIo().close(fd)); }

private:
    // The argument is evaluated before the body runs, so the system call is already over when the
    // counter goes up, and a call that failed is counted like one that succeeded. T keeps each
    // result at its own width, such as the 64-bit one of readAt.
    template <typename T> T count(T result)
    {
        ++calls;
        return result;
    }
};

// Times each run on its own and returns the middle one, so a few slow runs do not move the result
// as they would an average. runs must be at least 1, since element runs / 2 is read: with 31 runs
// that is index 15, with 15 times on either side. An even count gives the upper of the two middle
// times.
template <typename F> double medianMicroseconds(int runs, F&& once)
{
    std::vector<double> times;
    // With the room taken up front, no run is followed by a reallocation of the list.
    times.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        once();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // Puts only the middle element in its sorted place, which is all that is read; the others stay
    // unsorted.
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[static_cast<std::size_t>(runs / 2)];
}

// The floor: the system calls of one two-byte write and nothing else.
double floorMicroseconds(int runs)
{
    // Opens the ROM by its relative name, so main must have changed to the bench folder and
    // written the image there first.
    return medianMicroseconds(runs, [] {
        const int fd = ::open(kRomFileName, O_RDWR);
        unsigned char old[2];
        // Low byte first these are 0x012C, or 300, the value main applies to entries without a
        // condition.
        const unsigned char bytes[2] = {0x2C, 0x01};
        // A short read skips the write; the run is reported but its time still enters the median.
        if (::pread(fd, old, 2, 0xA362) != 2 || ::pwrite(fd, bytes, 2, 0xA362) != 2)
            std::perror("floor");
        ::close(fd);
    });
}

// The least a synced, journaled change of two bytes could do on the ROM at path, knowing the
// ROM by its CRC-32: the two old bytes read, the whole ROM read in pieces and summed, the
// journal written once and synced with its folder, the bytes written, the ROM synced.
void checksummedChangeFloor(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR);
    unsigned char old[2];
    const unsigned char bytes[2] = {0x2C, 0x01};
    if (::pread(fd, old, 2, 0xA362) != 2)
        std::perror("floor");
    std::vector<std::uint8_t> piece(1 << 20);
    std::uint32_t crc = 0;
    for (off_t at = 0;; at += off_t(piece.size())) {
        const ssize_t n = ::pread(fd, piece.data(), piece.size(), at);
        if (n <= 0)
            break;
        crc = crc32Of(std::span(piece).first(std::size_t(n)), crc);
    }
    std::vector<std::uint8_t> journal(64);
    std::memcpy(journal.data(), &crc, sizeof crc);
    std::memcpy(journal.data() + 4, old, 2);
    VornicEditor::Bench::writeFloorJournal(journal);
    if (::pwrite(fd, bytes, 2, 0xA362) != 2)
        std::perror("floor");
    ::fdatasync(fd);
    ::unlink("floor-journal");
    ::close(fd);
}

// What knowing the ROM by its CRC-32 costs per change, and what a flush of the folder after
// the journal's removal would: the rule that keeps a change found whole costs a change
// nothing, as it runs only when a journal is found. Two bytes written, synced, journaled.
void benchJournalChecks()
{
    constexpr int kRuns = 31;
    std::printf("\nThe journal's checks, per synced change of 2 bytes, median of %d runs\n", kRuns);
    std::printf("%-8s %10s %11s %6s %10s %6s %15s %6s\n", "ROM", "before us", "+CRC-32 us", "x",
                "floor us", "x", "+folder sync us", "x");
    for (const std::int64_t mebibytes : {4, 64}) {
        const std::string name = "rom-" + std::to_string(mebibytes) + ".bin";
        {
            std::ofstream image(name, std::ios::binary);
            std::string piece(1 << 20, '\0');
            for (std::size_t i = 0; i < piece.size(); ++i)
                piece[i] = static_cast<char>(i * 31 + 7);
            for (std::int64_t i = 0; i < mebibytes; ++i)
                image.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        }
        const RomWrite writes[2] = {{0x2C, 1, 0xA362}, {0x01, 1, 0xA363}};
        const auto once = [&](const RomWriteOptions& options) {
            return medianMicroseconds(kRuns, [&] {
                if (!writeRom(writes, options).ok())
                    std::fprintf(stderr, "change failed\n");
            });
        };
        // Before: the journal of the format before, without the ROM's CRC-32.
        const double before = once({.path = name, .romChecksum = false});
        const double checked = once({.path = name});
        const double floor = medianMicroseconds(kRuns, [&] { checksummedChangeFloor(name); });
        const double folderSync =
            once({.path = name, .romChecksum = false, .syncJournalRemoval = true});
        const double ratio = checked / before;
        const double floorRatio = checked / floor;
        // On a small ROM the sum is to cost little beside the change; on a large one, the
        // change to cost little beside the sum at the speed of memory.
        const bool large = mebibytes > 4;
        std::printf("%-8s %10.1f %11.1f %6.2f %10.1f %6.2f %15.1f %6.2f   %s: aim <= 1.3x, %s\n",
                    (std::to_string(mebibytes) + " MiB").c_str(), before, checked, ratio, floor,
                    floorRatio, folderSync, folderSync / before,
                    large ? "against the floor" : "CRC-32 against before",
                    (large ? floorRatio : ratio) <= 1.3 ? "met" : "missed");
        std::filesystem::remove(name);
    }
    std::printf("before us: a change as before these checks (its journal without the CRC-32);\n"
                "+CRC-32 us: as it is, the whole ROM read and summed before the journal is "
                "written;\nfloor us: the least such a change could do, its CRC-32 through the "
                "library the\nprogram uses; +folder sync us: before, with the folder flushed "
                "after the journal's\nremoval, the other sound way to keep a landed change; "
                "keeping a change found whole\ncosts none.\n");
}

} // namespace

int main(int argc, char** argv)
{
    VornicEditor::Bench::launchWhenAsked(argc, argv);
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vornic-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    {
        std::ofstream image(kRomFileName, std::ios::binary);
        const std::string blank(VornicEditor::kRomImageSize, '\0');
        image.write(blank.data(), static_cast<std::streamsize>(blank.size()));
    }

    // First, while this process is small: a child's peak resident size starts from its
    // parent's, and show's aim is on its own.
    VornicEditor::Bench::benchShow();

    constexpr int kRuns = 2001;
    constexpr int kSyncedRuns = 101;
    const double floor = floorMicroseconds(kRuns);
    std::printf("One Apply on a 4 MiB image, median of %d runs (%d with the sync)\n", kRuns,
                kSyncedRuns);
    std::printf("floor (open, read 2 bytes, write 2 bytes, close): %.1f us, 4 system calls\n\n",
                floor);
    std::printf("%-40s %6s %10s %7s %11s %11s %7s %13s\n", "entry (v = 300, or 1)", "writes",
                "no sync us", "x floor", "synced us", "+journal us", "x", "system calls");

    double worstRatio = 0, worstJournalRatio = 0;
    for (PatchList list : {PatchList::Characters, PatchList::Physics}) {
        for (const PatchEntry& entry : entriesOf(list)) {
            const std::int32_t v = entry.condition == Condition::Always ? 300 : 1;
            const std::size_t writes = writesFor(entry, v).size();
            const auto callsOf = [&](bool journal) {
                CountingFileIo counter;
                if (!applyEntry(entry, v, {.journal = journal, .io = &counter}).ok())
                    std::fprintf(stderr, "apply failed\n");
                return counter.calls;
            };
            const int calls = callsOf(false);
            const int journalCalls = callsOf(true);

            const RomWriteOptions noSync{.sync = false, .journal = false};
            const RomWriteOptions bare{.journal = false};
            const double fast = medianMicroseconds(kRuns, [&] { applyEntry(entry, v, noSync); });
            const double synced =
                medianMicroseconds(kSyncedRuns, [&] { applyEntry(entry, v, bare); });
            const double journaled = medianMicroseconds(kSyncedRuns, [&] { applyEntry(entry, v); });
            // Compare against the floor of as many writes as the entry makes.
            const double perWrite = fast / static_cast<double>(std::max<std::size_t>(writes, 1));
            worstRatio = std::max(worstRatio, perWrite / floor);
            worstJournalRatio = std::max(worstJournalRatio, journaled / synced);
            std::printf("%-40s %6zu %10.1f %7.2f %11.1f %11.1f %7.2f %6d -> %3d\n",
                        std::string(entry.itemText).c_str(), writes, fast, fast / floor, synced,
                        journaled, journaled / synced, calls, journalCalls);
        }
    }
    std::printf("\nsynced us: the Apply without its journal, as before the journal came; +journal"
                " us:\nthe Apply as it is, journal and all; x: the second against the first."
                " System calls:\nwithout the journal -> with it, both synced.\n");
    std::printf("\nworst time per write against the floor, without the sync: %.2fx (aim: 2x, %s)\n",
                worstRatio, worstRatio <= 2.0 ? "met" : "missed");
    std::printf("worst synced Apply with the journal against one without: %.2fx (aim: 2.5x, %s)\n",
                worstJournalRatio, worstJournalRatio <= 2.5 ? "met" : "missed");
    VornicEditor::Bench::benchApplyIps();
    VornicEditor::Bench::benchApplyPatches();
    benchJournalChecks();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
