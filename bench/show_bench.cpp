// The floors read the ROM with the system's calls and hash it with the libraries the program
// uses: CRC-32 through the checksum library, MD5 and SHA-1 through libgcrypt.
#include "bench/show_bench.h"
#include "bench/child_process.h"

#include "checksum/checksums.h"

#include <gcrypt.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace VornicEditor::Bench
{
namespace
{

constexpr const char* kRom = "show-bench.bin";
constexpr std::size_t kRomSize = std::size_t{64} << 20;

void writeRom()
{
    // Freed on return, before a child is forked: a child's peak takes in the resident size of the
    // process it came from.
    std::vector<char> bytes(kRomSize);
    // A fixed seed gives the same bytes in every benchmark run. The state wraps modulo 2^32, which
    // unsigned arithmetic allows.
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245 + 12345;
        // Takes bits 16 to 23, since the low bits of such a generator repeat after short periods.
        byte = char(state >> 16);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // run opens it.
    std::ofstream(kRom, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// One pass in 1 MiB pieces, each hashed three times over before the next is read.
void streamedFloor()
{
    // Sets up libgcrypt, which must come before its other calls. Each floor runs in a process of
    // its own and so does this itself.
    gcry_check_version(nullptr);
    gcry_md_hd_t md5 = nullptr, sha1 = nullptr;
    gcry_md_open(&md5, GCRY_MD_MD5, 0);
    gcry_md_open(&sha1, GCRY_MD_SHA1, 0);
    const int fd = ::open(kRom, O_RDONLY);
    std::vector<std::uint8_t> piece(1 << 20);
    std::uint32_t crc = 0;
    // A read may return less than a full piece, so only the first n bytes are hashed; 0 at the end
    // or -1 on an error ends the loop.
    for (ssize_t n; (n = ::read(fd, piece.data(), piece.size())) > 0;) {
        const auto bytes = std::span(piece).first(std::size_t(n));
        // The sum so far goes back in, so that the pieces add up to the CRC-32 of the whole file.
        crc = crc32Of(bytes, crc);
        gcry_md_write(md5, bytes.data(), bytes.size());
        gcry_md_write(sha1, bytes.data(), bytes.size());
    }
    ::close(fd);
    volatile unsigned char sink = gcry_md_read(md5, 0)[0] ^ gcry_md_read(sha1, 0)[0] ^ crc;
    (void)sink;
}

// The ROM read whole, and each sum on a thread of its own.
void threadedFloor()
{
    gcry_check_version(nullptr);
    const int fd = ::open(kRom, O_RDONLY);
    std::vector<std::uint8_t> rom(kRomSize);
    if (::pread(fd, rom.data(), rom.size(), 0) != ssize_t(rom.size()))
        std::perror("show floor");
    ::close(fd);
    std::uint32_t crc = 0;
    unsigned char md5[16], sha1[20];
    {
        // The SHA-1 runs on the calling thread, so two more make three. Both join at the end of
        // the block; without it, the sums would be read below while still being worked out.
        std::jthread crcThread([&] { crc = crc32Of(rom); });
        std::jthread md5Thread(
            [&] { gcry_md_hash_buffer(GCRY_MD_MD5, md5, rom.data(), rom.size()); });
        gcry_md_hash_buffer(GCRY_MD_SHA1, sha1, rom.data(), rom.size());
    }
    volatile unsigned char sink = md5[0] ^ sha1[0] ^ crc;
    (void)sink;
}

const char* verdict(bool met)
{
    return met ? "met" : "missed";
}

} // namespace

void benchShow()
{
    writeRom();
    // Odd, so that one run lies in the middle: median takes index 7 / 2 = 3 of the seven sorted by
    // time.
    constexpr int kRuns = 7;
    const Run shown = median(kRuns, [] { return program({"show", "--rom", kRom}); });
    const Run streamed = median(kRuns, [] {
        return inChild([] {
            // inChild ends a child that returns with status 127, told as a failed run, so a floor
            // must leave with 0 itself.
            streamedFloor();
            ::_exit(0);
        });
    });
    const Run threaded = median(kRuns, [] {
        return inChild([] {
            threadedFloor();
            ::_exit(0);
        });
    });
    const double ratio = shown.milliseconds / threaded.milliseconds;
    // The peak is in KiB: 16384 gives 16.0, which still meets the aim.
    const double mebibytes = double(shown.peakKiB) / 1024.0;
    std::printf("\nshow of a 64 MiB ROM (CRC-32, MD5, SHA-1 and every entry), each a process, "
                "median of %d runs\n",
                kRuns);
    std::printf("%-34s %8s %10s\n", "", "ms", "peak MiB");
    std::printf("%-34s %8.1f %10.1f\n", "show", shown.milliseconds, mebibytes);
    std::printf("%-34s %8.1f %10.1f\n", "floor: one pass, sums in turn", streamed.milliseconds,
                double(streamed.peakKiB) / 1024.0);
    std::printf("%-34s %8.1f %10.1f\n", "floor: read whole, three threads", threaded.milliseconds,
                double(threaded.peakKiB) / 1024.0);
    std::printf("show against the three threads: %.2fx (aim: at most 1.2x, %s); its peak: %.1f "
                "MiB (aim: at most 16 MiB, %s)\n",
                ratio, verdict(ratio <= 1.2), mebibytes, verdict(mebibytes <= 16));
    ::unlink(kRom);
}

} // namespace VornicEditor::Bench
