// `vornic-patch apply-ips` and `apply-bps` run as a user runs them, a process of their own,
// against the least a journaled change of the same bytes could do, run as a process of its
// own too (forked, so without the program's start): read what the change needs, write a
// journal of the old and new bytes and sync it and its folder, write the bytes, sync the ROM.
// For BPS the floor also reads the whole ROM and the patch and makes the one CRC-32 pass over
// the ROM and over the target that the patch's checks need. Each case runs with the ROM's
// pages brought into the cache by reading it and by writing it, as users' ROMs come either
// way. Memory is the child's peak resident size above the program's own at rest.
#include "bench/apply_patches_bench.h"
#include "bench/journaled_floor.h"

#include "checksum/checksums.h"
#include "formats/bps_encoder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VornicEditor::Bench
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr const char* kRom = "patches-bench.bin";
constexpr const char* kPatch = "patches-bench.patch";

struct Run {
    double milliseconds = 0;
    long peakKiB = 0;
};

// Runs child in a process of its own and measures it from the parent.
template <typename F> Run inChild(F&& child)
{
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "bench: a run failed with status %d\n", status);
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
            usage.ru_maxrss};
}

Run program(const std::vector<std::string>& arguments)
{
    return inChild([&] {
        std::vector<char*> argv{const_cast<char*>(VORNIC_PATCH_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::execv(VORNIC_PATCH_PROGRAM, argv.data());
    });
}

void writeBytes(const char* path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> readBytes(const char* path)
{
    const int fd = ::open(path, O_RDONLY);
    std::vector<std::uint8_t> bytes(std::size_t(::lseek(fd, 0, SEEK_END)));
    if (::pread(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        std::perror("bench read");
    ::close(fd);
    return bytes;
}

// The ROM's pages into the cache, by reading it or by writing it whole.
void warm(bool byWriting, const std::vector<std::uint8_t>& rom)
{
    if (byWriting) {
        const int fd = ::open(kRom, O_WRONLY);
        if (::pwrite(fd, rom.data(), rom.size(), 0) != ssize_t(rom.size()))
            std::perror("bench warm");
        ::fdatasync(fd);
        ::close(fd);
    } else {
        (void)readBytes(kRom);
    }
}

using Range = FloorRange;

std::vector<std::uint8_t> ipsOf(const std::vector<Range>& ranges)
{
    std::vector<std::uint8_t> bytes{'P', 'A', 'T', 'C', 'H'};
    for (const Range& r : ranges) {
        for (const std::uint32_t b :
             {r.offset >> 16, r.offset >> 8, r.offset, std::uint32_t(r.bytes.size() >> 8),
              std::uint32_t(r.bytes.size())})
            bytes.push_back(std::uint8_t(b));
        bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
    }
    bytes.insert(bytes.end(), {'E', 'O', 'F'});
    return bytes;
}

// A ROM of varied bytes, so that a patch's records change them.
std::vector<std::uint8_t> romOf(std::size_t size)
{
    std::vector<std::uint8_t> rom(size);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : rom) {
        state = state * 1103515245 + 12345;
        byte = std::uint8_t(state >> 16);
    }
    return rom;
}

template <typename F> Run median(int runs, F&& once)
{
    std::vector<Run> all;
    all.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i)
        all.push_back(once());
    std::sort(all.begin(), all.end(),
              [](const Run& a, const Run& b) { return a.milliseconds < b.milliseconds; });
    return all[std::size_t(runs / 2)];
}

const char* verdict(bool met)
{
    return met ? "met" : "missed";
}

void printRow(const char* name, const char* warmedBy, const Run& applied, const Run& floor,
              double perRecordBytes)
{
    const double ratio = applied.milliseconds / floor.milliseconds;
    std::printf("%-30s %-8s %9.1f %9.1f %6.2fx %-6s", name, warmedBy, applied.milliseconds,
                floor.milliseconds, ratio, verdict(ratio <= 1.5));
    if (perRecordBytes >= 0)
        std::printf(" %7.1f B %-6s", perRecordBytes, verdict(perRecordBytes <= 64));
    std::printf("\n");
}

} // namespace

// Too long: to be split as the benchmarks gain their floors.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void benchApplyPatches()
{
    const long restKiB = program({"--version"}).peakKiB;
    std::printf("\napply-ips and apply-bps, each a process, against the journaled floor (a "
                "forked\nprocess: the reads, the journal and its syncs, the writes, the ROM's "
                "sync; for BPS\nalso the whole ROM and patch read and one CRC-32 pass over ROM "
                "and target).\nAims: at most 1.5x the floor; apply-ips at most 64 bytes of "
                "memory per record\n(peak resident size above the program's at rest, %ld KiB)."
                "\n\n",
                restKiB);
    std::printf("%-30s %-8s %9s %9s %7s %-6s %9s %-6s\n", "case", "cache by", "ms", "floor ms",
                "ratio", "aim", "mem/rec", "aim");

    constexpr std::size_t kIpsRom = 4 << 20;
    for (const std::size_t records : {std::size_t{100'000}, std::size_t{1'000'000}}) {
        const std::vector<std::uint8_t> rom = romOf(kIpsRom);
        std::vector<Range> ranges;
        ranges.reserve(records);
        for (std::size_t i = 0; i < records; ++i)
            ranges.push_back({std::uint32_t(i * 4 % (kIpsRom - 1)), {std::uint8_t(~i)}});
        writeBytes(kPatch, ipsOf(ranges));
        writeBytes(kRom, rom);
        const std::string name =
            std::string(records == 100'000 ? "100,000" : "1,000,000") + " one-byte IPS records";
        for (const bool byWriting : {false, true}) {
            const int runs = records > 100'000 ? 3 : 5;
            const Run applied = median(runs, [&] {
                warm(byWriting, rom);
                return program({"apply-ips", kPatch, "--rom", kRom});
            });
            const Run floor = median(runs, [&] {
                warm(byWriting, rom);
                return inChild([&] {
                    const int fd = ::open(kRom, O_RDWR);
                    journaledFloor(fd, ranges);
                    ::_exit(0);
                });
            });
            const double perRecord =
                double(std::max(0L, applied.peakKiB - restKiB)) * 1024.0 / double(records);
            printRow(name.c_str(), byWriting ? "writing" : "reading", applied, floor, perRecord);
        }
    }

    for (const std::size_t size : {std::size_t{4} << 20, std::size_t{64} << 20}) {
        const std::vector<std::uint8_t> rom = romOf(size);
        std::vector<std::uint8_t> target = rom;
        std::vector<Range> ranges;
        // A hack's shape: scattered bytes and a few longer stretches.
        for (std::size_t at = 0x1000; at + 300 < size; at += size / 2000) {
            const std::size_t length = (at / 0x1000) % 16 == 0 ? 256 : 2;
            Range range{std::uint32_t(at), {}};
            for (std::size_t i = 0; i < length; ++i) {
                target[at + i] = std::uint8_t(~target[at + i]);
                range.bytes.push_back(target[at + i]);
            }
            ranges.push_back(std::move(range));
        }
        writeBytes(kPatch, encodeBps(rom, target));
        const std::string name = "BPS on a " + std::to_string(size >> 20) + " MiB ROM";
        for (const bool byWriting : {false, true}) {
            const int runs = size > (4 << 20) ? 3 : 7;
            const Run applied = median(runs, [&] {
                writeBytes(kRom, rom);
                warm(byWriting, rom);
                return program({"apply-bps", kPatch, "--rom", kRom});
            });
            const Run floor = median(runs, [&] {
                writeBytes(kRom, rom);
                warm(byWriting, rom);
                return inChild([&] {
                    const std::vector<std::uint8_t> patch = readBytes(kPatch);
                    std::vector<std::uint8_t> image = readBytes(kRom);
                    std::uint32_t crcs = crc32Of(image) ^ crc32Of(patch);
                    for (const Range& r : ranges)
                        std::copy(r.bytes.begin(), r.bytes.end(), image.begin() + r.offset);
                    crcs ^= crc32Of(image);
                    const int fd = ::open(kRom, O_RDWR);
                    journaledFloor(fd, ranges);
                    ::_exit(crcs == 1 ? 1 : 0);
                });
            });
            printRow(name.c_str(), byWriting ? "writing" : "reading", applied, floor, -1);
        }
    }
    ::unlink(kPatch);
    ::unlink(kRom);
}

} // namespace VornicEditor::Bench
