// `vornic-patch apply-ips` and `apply-bps` run as a user runs them, a process of their own,
// against the least a journaled change of the same bytes could do, run as a process of its
// own too (forked, so without the program's start): read what the change needs, write a
// journal of the old and new bytes and sync it and its folder, write the bytes, sync the ROM.
// For BPS the floor also reads the whole ROM and the patch and makes the one CRC-32 pass over
// the ROM and over the target that the patch's checks need. Each case runs with the ROM's
// pages brought into the cache by reading it and by writing it, as users' ROMs come either
// way. Memory is the program's peak resident size above its own at rest, from a run started
// by a small process (programPeakKiB).
#include "bench/apply_patches_bench.h"
#include "bench/child_process.h"
#include "bench/journaled_floor.h"

#include "checksum/checksums.h"
#include "formats/bps_encoder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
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

constexpr const char* kRom = "patches-bench.bin";
constexpr const char* kPatch = "patches-bench.patch";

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

const char* verdict(bool met)
{
    return met ? "met" : "missed";
}

// A range for each stretch where target differs from rom.
std::vector<Range> differences(const std::vector<std::uint8_t>& rom,
                               const std::vector<std::uint8_t>& target)
{
    std::vector<Range> ranges;
    for (std::size_t at = 0; at < rom.size();) {
        if (rom[at] == target[at]) {
            ++at;
            continue;
        }
        Range range{std::uint32_t(at), {}};
        for (; at < rom.size() && rom[at] != target[at]; ++at)
            range.bytes.push_back(target[at]);
        ranges.push_back(std::move(range));
    }
    return ranges;
}

// The ROM with a 64 KiB block cut from a quarter of the way in and put back at three
// quarters: in a ROM of varied bytes, every byte between moves, and differs in short ranges.
std::vector<std::uint8_t> withBlockMoved(const std::vector<std::uint8_t>& rom)
{
    constexpr std::size_t kBlock = 64 << 10;
    std::vector<std::uint8_t> target = rom;
    const auto from = target.begin() + std::ptrdiff_t(rom.size() / 4);
    const auto to = target.begin() + std::ptrdiff_t(rom.size() * 3 / 4);
    std::rotate(from, from + kBlock, to);
    return target;
}

struct Measured {
    Run applied;
    Run floor;  // today's journaled floor, a call per range
    Run merged; // the merged floor
};

// The memory aim's figure, its limit and its unit.
struct MemoryAim {
    double figure = 0;
    double limit = 0;
    const char* unit = "";
};

void printRow(const std::string& name, const char* warmedBy, const Measured& m,
              const MemoryAim& memory)
{
    const double ratio = m.applied.milliseconds / m.merged.milliseconds;
    std::printf("%-28s %-8s %8.1f %8.1f %8.1f %6.2fx %-6s %7.1f %-7s %-6s\n", name.c_str(),
                warmedBy, m.applied.milliseconds, m.floor.milliseconds, m.merged.milliseconds,
                ratio, verdict(ratio <= 1.5), memory.figure, memory.unit,
                verdict(memory.figure <= memory.limit));
}

// The change as a process, and both floors, each after the ROM's pages came into the cache
// by reading it and by writing it.
// Too long: to be split as the benchmarks gain their floors.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void measureBoth(const std::string& name, const std::vector<std::uint8_t>& rom,
                 const std::vector<std::uint8_t>& patch, const std::vector<Range>& ranges,
                 const std::vector<std::string>& command, int runs,
                 const std::function<MemoryAim(const Run&)>& memoryOf)
{
    writeBytes(kPatch, patch);
    const bool bps = command.front() == "apply-bps";
    const auto fresh = [&](bool byWriting) {
        // A BPS patch is made for the ROM as it was: each run starts from it.
        if (bps)
            writeBytes(kRom, rom);
        warm(byWriting, rom);
    };
    writeBytes(kRom, rom);
    for (const bool byWriting : {false, true}) {
        Measured m;
        m.applied = median(runs, [&] {
            fresh(byWriting);
            return program(command);
        });
        fresh(byWriting);
        m.applied.peakKiB = programPeakKiB(command);
        m.floor = median(runs, [&] {
            fresh(byWriting);
            return inChild([&] {
                const std::vector<std::uint8_t> patchRead = readBytes(kPatch);
                std::uint32_t crcs = crc32Of(patchRead);
                if (bps) {
                    std::vector<std::uint8_t> image = readBytes(kRom);
                    crcs ^= crc32Of(image);
                    for (const Range& r : ranges)
                        std::copy(r.bytes.begin(), r.bytes.end(), image.begin() + r.offset);
                    crcs ^= crc32Of(image);
                }
                const int fd = ::open(kRom, O_RDWR);
                journaledFloor(fd, ranges);
                ::_exit(crcs == 1 ? 1 : 0);
            });
        });
        m.merged = median(runs, [&] {
            fresh(byWriting);
            return inChild([&] {
                const std::vector<std::uint8_t> patchRead = readBytes(kPatch);
                std::uint32_t crcs = crc32Of(patchRead);
                const int fd = ::open(kRom, O_RDWR);
                if (bps) {
                    // The source's CRC-32 and the target's, which the patch checks; the
                    // source's is the journal's too.
                    const std::vector<std::uint8_t> image = readBytes(kRom);
                    std::vector<std::uint8_t> built = image;
                    crcs ^= crc32Of(image);
                    for (const Range& r : ranges)
                        std::copy(r.bytes.begin(), r.bytes.end(), built.begin() + r.offset);
                    crcs ^= crc32Of(built);
                    mergedJournaledFloor(fd, ranges, image, built);
                } else {
                    mergedJournaledFloor(fd, ranges);
                }
                ::_exit(crcs == 1 ? 1 : 0);
            });
        });
        printRow(name, byWriting ? "writing" : "reading", m, memoryOf(m.applied));
    }
}

} // namespace

void benchApplyPatches()
{
    const long restKiB = programPeakKiB({"--version"});
    std::printf(
        "\napply-ips and apply-bps, each a process, against two journaled floors (forked\n"
        "processes): floor, a read, a write and the journal's bytes per range; merged, the ROM\n"
        "read whole with its CRC-32, ranges at most 64 bytes apart merged, a write per span;\n"
        "both with the journal written once, its sync, its folder's and the ROM's, and for\n"
        "BPS the patch and ROM read and their CRC-32s and the target's. Aims: at most 1.5x\n"
        "the merged floor; apply-ips at most 40 bytes per record above the patch itself,\n"
        "apply-bps at most 2.5 MiB per MiB of ROM (peak resident size above the program's\n"
        "at rest, %ld KiB).\n\n",
        restKiB);
    std::printf("%-28s %-8s %8s %8s %8s %7s %-6s %15s %-6s\n", "case", "cache by", "ms", "floor",
                "merged", "ratio", "aim", "memory", "aim");

    constexpr std::size_t kIpsRom = 4 << 20;
    for (const std::size_t records : {std::size_t{100'000}, std::size_t{1'000'000}}) {
        const std::vector<std::uint8_t> rom = romOf(kIpsRom);
        std::vector<Range> ranges;
        ranges.reserve(records);
        for (std::size_t i = 0; i < records; ++i)
            ranges.push_back({std::uint32_t(i * 4 % (kIpsRom - 1)), {std::uint8_t(~i)}});
        const std::vector<std::uint8_t> patch = ipsOf(ranges);
        const std::string name =
            std::string(records == 100'000 ? "100,000" : "1,000,000") + " one-byte IPS records";
        measureBoth(
            name, rom, patch, ranges, {"apply-ips", kPatch, "--rom", kRom},
            records > 100'000 ? 3 : 5, [&](const Run& run) {
                const double above = double(std::max(0L, run.peakKiB - restKiB)) * 1024.0;
                return MemoryAim{(above - double(patch.size())) / double(records), 40, "B/rec"};
            });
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
        const auto perRomMiB = [&](const Run& run) {
            const double above = double(std::max(0L, run.peakKiB - restKiB)) / 1024.0;
            return MemoryAim{above / double(size >> 20), 2.5, "MiB/MiB"};
        };
        const int runs = size > (4 << 20) ? 3 : 7;
        const std::string mib = std::to_string(size >> 20) + " MiB";
        measureBoth("BPS hack, " + mib, rom, encodeBps(rom, target), ranges,
                    {"apply-bps", kPatch, "--rom", kRom}, runs, perRomMiB);
        const std::vector<std::uint8_t> moved = withBlockMoved(rom);
        measureBoth("BPS 64 KiB moved, " + mib, rom, encodeBps(rom, moved), differences(rom, moved),
                    {"apply-bps", kPatch, "--rom", kRom}, runs, perRomMiB);
    }
    ::unlink(kPatch);
    ::unlink(kRom);
}

} // namespace VornicEditor::Bench
