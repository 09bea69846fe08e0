// How small the BPS patches of a table of pairs of 4 MiB images are (tests/support/
// patch_pairs.h), against a reference size for each, and how long each took to make.
//
// Then what making a patch from ROM images costs, against the least it could: `bps -o` (the ROM
// and the catalogue's writes) and `diff -o x.bps` and `diff -o x.ips` (two ROM images), on a
// 4 MiB and a 64 MiB image, each against reading the same image(s) whole and one CRC-32 pass
// over each, measured in the same run. `diff -o x.bps` sorts the suffixes of both images to
// find its copies, which takes time and memory of its own: its aims are a time per MiB of the
// two images and at most 6 bytes a byte of them beyond the rest's memory aim. A second floor adds
// what every patch file costs: its bytes written to a temporary file, synced, renamed into place
// and the folder synced. Time is the median of several runs in this process; memory is the peak of
// one run in a child process, against the floor's peak in another, so that what the command holds
// besides its inputs and its patch shows.
#include "checksum/checksums.h"
#include "cli/command_line.h"
#include "formats/bps_decoder.h"
#include "formats/bps_encoder.h"
#include "tests/support/patch_pairs.h"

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
// diff -o x.bps: the suffix array and the images side by side for it, per byte of the images.
constexpr long kIndexBytesPerByte = 6;
// diff -o x.bps: at most this long per MiB of the two images together.
constexpr double kBpsMillisecondsPerMiB = 200;

// The size a pair's patch should not exceed, and where the figure comes from.
struct Reference {
    std::size_t bytes;
    const char* source;
};

// Floating IPS's figures were measured by the author on 4 MiB of random bytes (it is not
// run here); the smaller of its delta and linear BPS patches. For the scattered runs, whose
// bytes are not known, its figure is scaled by what this program's earlier encoder (source and
// target reads only) made of each: 148,928 bytes on the author's pair, 154,437 on this one.
// For the rest, the information that differs: the header and checksums, the bytes new to the
// target (a run of one byte counts one), and 16 bytes for each stretch of the target that is not
// the source's at its place (an action, where it reads, the action after it, and the count of
// carried bytes, each a number of up to 4 bytes at these sizes).
Reference referenceFor(std::size_t index)
{
    constexpr std::size_t header = 25; // "BPS1", 3 sizes of 4 MiB, no metadata; 3 CRC-32s
    constexpr std::size_t stretch = 16;
    switch (index) {
    case 0:
        return {65575, "Floating IPS, delta"};
    case 1:
        return {40, "Floating IPS, both"};
    case 2:
        return {std::size_t{148091} * 154437 / 148928, "Floating IPS, scaled"};
    case 3:
        return {header + 2 * stretch, "header + 2 stretches"};
    case 4:
        return {header + 32768 + 2 * stretch, "header + new + 2"};
    case 5:
        return {header + 1 + stretch, "header + 1 new + 1"};
    case 6:
        return {header + stretch, "header + 1 stretch"};
    default:
        return {header + 10 + 10 * stretch, "header + 10 new + 10"};
    }
}

void measureSizes()
{
    std::printf("BPS patches of 4 MiB pairs (diff -o x.bps's encoder), no larger than the "
                "reference:\n");
    std::printf("%-38s %9s %9s %-22s %-6s %8s %-6s %s\n", "pair", "bytes", "reference", "from",
                "aim", "ms", "aim", "round trip");
    const std::vector<VornicTest::PatchPair> pairs = VornicTest::patchPairs(4 << 20);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const VornicTest::PatchPair& pair = pairs[i];
        const auto start = Clock::now();
        const std::vector<std::uint8_t> patch = encodeBps(pair.original, pair.modified);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const double mebibytes = double(pair.original.size() + pair.modified.size()) / (1 << 20);
        const BpsDecoding decoded = decodeBps(patch, pair.original);
        const bool same = decoded.ok() && decoded.target == pair.modified;
        const Reference reference = referenceFor(i);
        std::printf("%-38s %9zu %9zu %-22s %-6s %8.1f %-6s %s\n", pair.name.c_str(), patch.size(),
                    reference.bytes, reference.source,
                    patch.size() <= reference.bytes ? "met" : "missed", ms,
                    ms <= kBpsMillisecondsPerMiB * mebibytes ? "met" : "missed",
                    same ? "the same bytes" : "DIFFERENT BYTES");
    }
    std::printf("\n");
}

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
             const std::vector<const char*>& images, const char* patch, int runs,
             bool sortsSuffixes = false)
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
    long imagesKiB = 0;
    for (const char* image : images)
        imagesKiB += fileKiB(image);
    const long allowedKiB = floorKiB + fileKiB(patch) + kMemorySlackKiB +
                            (sortsSuffixes ? kIndexBytesPerByte * imagesKiB : 0);
    const double ratio = commandMs / floorMs;
    const double writingRatio = commandMs / writingMs;
    const bool timeMet = sortsSuffixes
                             ? commandMs <= kBpsMillisecondsPerMiB * double(imagesKiB) / 1024
                             : ratio <= kTimeAim;
    const bool writingTimeMet = sortsSuffixes ? timeMet : writingRatio <= kTimeAim;
    std::printf("%-22s %7.1f %7.1f %5.2fx %-6s %7.1f %5.2fx %-6s %7ld %7ld %-6s\n", what, commandMs,
                floorMs, ratio, timeMet ? "met" : "missed", writingMs, writingRatio,
                writingTimeMet ? "met" : "missed", commandKiB, floorKiB,
                commandKiB <= allowedKiB ? "met" : "missed");
}

} // namespace

int main()
{
    measureSizes();
    std::printf(
        "Aims: at most %.1fx the floor's time; a peak of at most the floor's, the patch and "
        "%ld KiB;\n"
        "diff -o x.bps: at most %.0f ms per MiB of the images, and %ld bytes a byte of them "
        "more.\n",
        kTimeAim, kMemorySlackKiB, kBpsMillisecondsPerMiB, kIndexBytesPerByte);
    std::printf("%-22s %7s %7s %6s %-6s %7s %6s %-6s %7s %7s %-6s\n", "command", "ms", "floor",
                "ratio", "aim", "+write", "ratio", "aim", "KiB", "floor", "aim");
    for (const std::size_t mebibytes : {4u, 64u}) {
        writeImages(mebibytes << 20);
        const int runs = mebibytes == 4 ? 21 : 5;
        const std::string size = std::to_string(mebibytes) + " MiB";
        measure(("bps -o, " + size).c_str(),
                {"bps", "-o", "formats-bench.bps", "--rom", kOriginal, "characters:0", "9",
                 "physics:2", "200"},
                {kOriginal}, "formats-bench.bps", runs);
        measure(("diff -o x.bps, " + size).c_str(),
                {"diff", kOriginal, kModified, "-o", "formats-bench.bps"}, {kOriginal, kModified},
                "formats-bench.bps", mebibytes == 4 ? 7 : 3, true);
        measure(("diff -o x.ips, " + size).c_str(),
                {"diff", kOriginal, kModified, "-o", "formats-bench.ips"}, {kOriginal, kModified},
                "formats-bench.ips", runs);
    }
    for (const char* file : {kOriginal, kModified, "formats-bench.bps", "formats-bench.ips",
                             "formats-bench-floor.out"})
        std::remove(file);
    return 0;
}
