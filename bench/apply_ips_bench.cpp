// `vornic-patch apply-ips` as a user runs it (the patch read and checked, the journal, the
// lock, the writes, the syncs, the printed lines), for 1, 1,000 and 100,000 one-byte records
// and for a 1 MiB patch of 64 KiB records, against a floor measured in the same run: the
// same bytes read and written with one call per range, a journal's bytes written once, and
// the same three syncs (the journal, its folder, the ROM).
#include "bench/apply_ips_bench.h"
#include "bench/journaled_floor.h"

#include "cli/command_line.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace VornicEditor::Bench
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr std::size_t kRomSize = 4 << 20;
constexpr const char* kRom = "ips-bench.bin";
constexpr const char* kPatch = "ips-bench.ips";

using Record = FloorRange;

void writePatch(const std::vector<Record>& records)
{
    std::string bytes = "PATCH";
    for (const Record& r : records) {
        bytes += static_cast<char>(r.offset >> 16);
        bytes += static_cast<char>(r.offset >> 8);
        bytes += static_cast<char>(r.offset);
        bytes += static_cast<char>(r.bytes.size() >> 8);
        bytes += static_cast<char>(r.bytes.size());
        bytes.append(r.bytes.begin(), r.bytes.end());
    }
    bytes += "EOF";
    std::ofstream(kPatch, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

template <typename F> double medianMilliseconds(int runs, F&& once)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        once();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[static_cast<std::size_t>(runs / 2)];
}

void applyIps()
{
    const std::vector<std::string> arguments{"apply-ips", kPatch, "--rom", kRom};
    std::ostringstream out, err;
    if (Cli::runCommandLine(arguments, "bench", out, err) != 0)
        std::fprintf(stderr, "apply-ips failed: %s\n", err.str().c_str());
}

// The least a change of these ranges could do and still be safe: read every range, write a
// journal of their old and new bytes and sync it and its folder, write every range, sync.
void floorOf(const std::vector<Record>& records)
{
    const int rom = ::open(kRom, O_RDWR);
    journaledFloor(rom, records);
    ::close(rom);
}

std::vector<Record> oneByteRecords(std::size_t count)
{
    std::vector<Record> records;
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(
            {static_cast<std::uint32_t>(i * 3 % (kRomSize - 1)), {static_cast<std::uint8_t>(i)}});
    return records;
}

std::vector<Record> longRecords()
{
    std::vector<Record> records;
    constexpr std::size_t kLength = 65535; // the longest an IPS record can be
    for (std::size_t i = 0; i < 16; ++i)
        records.push_back({static_cast<std::uint32_t>(i * 2 * kLength),
                           std::vector<std::uint8_t>(kLength, static_cast<std::uint8_t>(i))});
    return records;
}

} // namespace

void benchApplyIps()
{
    {
        std::ofstream image(kRom, std::ios::binary);
        const std::string blank(kRomSize, '\0');
        image.write(blank.data(), std::streamsize(blank.size()));
    }
    struct Case {
        const char* name;
        std::vector<Record> records;
        int runs;
        bool aimed; // the aim is printed for this one
    };
    const Case cases[] = {
        {"1 one-byte record", oneByteRecords(1), 31, false},
        {"1,000 one-byte records", oneByteRecords(1000), 11, false},
        {"100,000 one-byte records", oneByteRecords(100'000), 5, true},
        {"1 MiB in 64 KiB records", longRecords(), 5, true},
    };
    std::printf("\napply-ips on a 4 MiB image, synced, median of the runs shown\n");
    std::printf("floor: the same bytes read and written with one call per range, a journal's "
                "bytes\nwritten once, and the same syncs (journal, folder, ROM)\n\n");
    std::printf("%-28s %5s %12s %12s %8s  %s\n", "patch", "runs", "apply-ips ms", "floor ms",
                "x floor", "aim: at most 2x");
    for (const Case& c : cases) {
        writePatch(c.records);
        const double applied = medianMilliseconds(c.runs, applyIps);
        const double floor = medianMilliseconds(c.runs, [&] { floorOf(c.records); });
        const double ratio = applied / floor;
        std::printf("%-28s %5d %12.2f %12.2f %8.2f  %s\n", c.name, c.runs, applied, floor, ratio,
                    c.aimed ? (ratio <= 2.0 ? "met" : "missed") : "-");
    }
    ::unlink(kPatch);
    ::unlink(kRom);
}

} // namespace VornicEditor::Bench
