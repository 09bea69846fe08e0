// What making a patch from ROM images costs, against the least it could: `bps -o` (the ROM
// and the catalogue's writes) and `diff -o x.bps` and `diff -o x.ips` (two ROM images), on a
// 4 MiB and a 64 MiB image, each against reading the same image(s) whole and one CRC-32 pass
// over each, measured in the same run. A second floor adds what every patch file costs: its
// bytes written to a temporary file, synced, renamed into place and the folder synced. Time
// is the median of several runs in this process; memory is the peak of one run in a child
// process, against the floor's peak in another, so that what the command holds besides its
// inputs and its patch shows.
#include "checksum/checksums.h"
#include "cli/command_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VornicEditor;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr const char* kOriginal = "formats-bench-original.bin";
constexpr const char* kModified = "formats-bench-modified.bin";
constexpr double kTimeAim = 1.5;
// What a run may hold besides its inputs and the floor's: the patch, and this much more.
constexpr long kMemorySlackKiB = 2048;

void writeImages(std::size_t size)
{
    std::vector<char> bytes(size);
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = char(state >> 16);
    }
    std::ofstream(kOriginal, std::ios::binary).write(bytes.data(), std::streamsize(size));
    // A few hundred scattered changes and one long stretch, all where an IPS record can
    // start.
    const std::size_t reach = std::min<std::size_t>(size, 0x1000000);
    for (std::size_t at = 977; at < reach; at += reach / 300)
        bytes[at] = char(~bytes[at]);
    for (std::size_t at = reach / 2; at < reach / 2 + 70000; ++at)
        bytes[at] = char(~bytes[at]);
    std::ofstream(kModified, std::ios::binary).write(bytes.data(), std::streamsize(size));
}

void run(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    if (Cli::runCommandLine(arguments, "bench", out, err) != 0)
        std::fprintf(stderr, "%s failed: %s\n", arguments[0].c_str(), err.str().c_str());
}

// The least: each image read whole with one read and held, as a patch needs them all at
// once, and one CRC-32 pass over each; with patch, that file's bytes written as every patch
// file is.
void floorOf(const std::vector<const char*>& images, const std::vector<char>* patch = nullptr)
{
    std::vector<std::vector<std::uint8_t>> held;
    for (const char* image : images) {
        std::ifstream file(image, std::ios::binary | std::ios::ate);
        std::vector<std::uint8_t>& bytes =
            held.emplace_back(static_cast<std::size_t>(file.tellg()));
        file.seekg(0);
        file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        volatile std::uint32_t crc = crc32Of(bytes);
        (void)crc;
    }
    if (!patch)
        return;
    const int out = ::open("formats-bench-floor.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(out, patch->data(), patch->size()) < 0 || ::fsync(out) != 0)
        std::perror("floor write");
    ::close(out);
    std::rename("formats-bench-floor.tmp", "formats-bench-floor.out");
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
    ::fsync(folder);
    ::close(folder);
}

std::vector<char> fileBytes(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The median time of each, run in turn the same number of times, so that the machine's load
// weighs on all alike.
std::vector<double> medianMilliseconds(int runs, const std::vector<std::function<void()>>& each)
{
    std::vector<std::vector<double>> times(each.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t k = 0; k < each.size(); ++k) {
            const auto start = Clock::now();
            each[k]();
            times[k].push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& series : times) {
        std::nth_element(series.begin(), series.begin() + runs / 2, series.end());
        medians.push_back(series[static_cast<std::size_t>(runs / 2)]);
    }
    return medians;
}

// The peak resident memory of one run in a child of its own, in KiB.
long peakKiB(const std::function<void()>& once)
{
    const pid_t child = fork();
    if (child == 0) {
        once();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}

long fileKiB(const char* path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return long(file.tellg()) / 1024;
}

void measure(const char* what, const std::vector<std::string>& arguments,
             const std::vector<const char*>& images, const char* patch, int runs)
{
    const auto command = [&] { run(arguments); };
    command(); // the page cache warm for both, and the patch there to copy
    const std::vector<char> bytes = fileBytes(patch);
    const auto floor = [&] { floorOf(images); };
    const auto floorWithWrite = [&] { floorOf(images, &bytes); };
    const std::vector<double> ms = medianMilliseconds(runs, {command, floor, floorWithWrite});
    const double commandMs = ms[0];
    const double floorMs = ms[1];
    const double writingMs = ms[2];
    const long commandKiB = peakKiB(command);
    const long floorKiB = peakKiB(floor);
    const long allowedKiB = floorKiB + fileKiB(patch) + kMemorySlackKiB;
    const double ratio = commandMs / floorMs;
    std::printf("%-22s %7.1f %7.1f %5.2fx %-6s %7.1f %5.2fx %-6s %7ld %7ld %-6s\n", what, commandMs,
                floorMs, ratio, ratio <= kTimeAim ? "met" : "missed", writingMs,
                commandMs / writingMs, commandMs / writingMs <= kTimeAim ? "met" : "missed",
                commandKiB, floorKiB, commandKiB <= allowedKiB ? "met" : "missed");
}

} // namespace

int main()
{
    std::printf(
        "Aims: at most %.1fx the floor's time; a peak of at most the floor's, the patch and "
        "%ld KiB.\n",
        kTimeAim, kMemorySlackKiB);
    std::printf("%-22s %7s %7s %6s %-6s %7s %6s %-6s %7s %7s %-6s\n", "command", "ms", "floor",
                "ratio", "aim", "+write", "ratio", "aim", "KiB", "floor", "aim");
    for (const std::size_t mebibytes : {4u, 64u}) {
        writeImages(mebibytes << 20);
        const int runs = mebibytes == 4 ? 21 : 7;
        const std::string size = std::to_string(mebibytes) + " MiB";
        measure(("bps -o, " + size).c_str(),
                {"bps", "-o", "formats-bench.bps", "--rom", kOriginal, "characters:0", "9",
                 "physics:2", "200"},
                {kOriginal}, "formats-bench.bps", runs);
        measure(("diff -o x.bps, " + size).c_str(),
                {"diff", kOriginal, kModified, "-o", "formats-bench.bps"}, {kOriginal, kModified},
                "formats-bench.bps", runs);
        measure(("diff -o x.ips, " + size).c_str(),
                {"diff", kOriginal, kModified, "-o", "formats-bench.ips"}, {kOriginal, kModified},
                "formats-bench.ips", runs);
    }
    for (const char* file : {kOriginal, kModified, "formats-bench.bps", "formats-bench.ips",
                             "formats-bench-floor.out"})
        std::remove(file);
    return 0;
}
