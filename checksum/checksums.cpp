#include "checksum/checksums.h"

#include <gcrypt.h>
#include <zlib.h>
#ifdef VORNIC_CRC32_ISAL
#include <isa-l/crc.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace VornicEditor
{
namespace
{

// libgcrypt must be told once, before its first use, that the program needs no secure memory:
// hashing public bytes keeps no secret.
bool gcryptReady()
{
    static const bool ready = [] {
        if (!gcry_check_version(nullptr))
            return false;
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}

template <std::size_t size>
std::optional<std::array<std::uint8_t, size>> digestOf(gcry_md_hd_t hash, int algorithm)
{
    if (!gcry_md_is_enabled(hash, algorithm))
        return std::nullopt;
    const unsigned char* digest = gcry_md_read(hash, algorithm);
    if (!digest || gcry_md_get_algo_dlen(algorithm) != size)
        return std::nullopt;
    std::array<std::uint8_t, size> result{};
    std::copy_n(digest, size, result.begin());
    return result;
}

// One hash of libgcrypt over a stream's pieces; a hash the library refuses gives none.
template <std::size_t size> class StreamDigest final
{
public:
    explicit StreamDigest(int algorithm) : algorithm_(algorithm)
    {
        if (gcryptReady() && gcry_md_open(&hash_, algorithm, 0) != 0)
            hash_ = nullptr;
    }
    ~StreamDigest()
    {
        if (hash_)
            gcry_md_close(hash_);
    }
    StreamDigest(const StreamDigest&) = delete;
    StreamDigest& operator=(const StreamDigest&) = delete;

    void add(std::span<const std::uint8_t> bytes)
    {
        if (hash_)
            gcry_md_write(hash_, bytes.data(), bytes.size());
    }
    std::optional<std::array<std::uint8_t, size>> digest()
    {
        return hash_ ? digestOf<size>(hash_, algorithm_) : std::nullopt;
    }

private:
    int algorithm_;
    gcry_md_hd_t hash_ = nullptr;
};

// The pieces of a stream in a ring of a few buffers: the reader fills one while the hashing
// threads work through the ones before it, and waits only when all are still being hashed.
class PieceRing final
{
public:
    static constexpr std::size_t kPieces = 4;
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;
    static constexpr std::size_t kHashers = 2;

    PieceRing()
    {
        for (std::vector<std::uint8_t>& buffer : buffers_)
            buffer.resize(kPieceSize);
    }

    // The reader's side: the buffer for piece number `piece`, once every hasher is done with
    // the piece it held before.
    std::span<std::uint8_t> bufferFor(std::uint64_t piece)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return std::all_of(hashed_.begin(), hashed_.end(),
                               [&](std::uint64_t done) { return done + kPieces > piece; });
        });
        return buffers_[piece % kPieces];
    }
    void filled(std::uint64_t piece, std::size_t size)
    {
        {
            const std::lock_guard lock(mutex_);
            sizes_[piece % kPieces] = size;
            filled_ = piece + 1;
        }
        changed_.notify_all();
    }
    void end()
    {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    }

    // A hasher's side: the bytes of piece number `piece`, or none once the stream ended first.
    std::optional<std::span<const std::uint8_t>> piece(std::uint64_t piece)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return filled_ > piece || ended_; });
        if (filled_ <= piece)
            return std::nullopt;
        return std::span<const std::uint8_t>(buffers_[piece % kPieces])
            .first(sizes_[piece % kPieces]);
    }
    void hashed(std::size_t hasher, std::uint64_t piece)
    {
        {
            const std::lock_guard lock(mutex_);
            hashed_[hasher] = piece + 1;
        }
        changed_.notify_all();
    }

private:
    std::array<std::vector<std::uint8_t>, kPieces> buffers_;
    std::array<std::size_t, kPieces> sizes_{};
    std::array<std::uint64_t, kHashers> hashed_{};
    std::uint64_t filled_ = 0;
    bool ended_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
};

template <std::size_t size>
void hashPieces(PieceRing& ring, std::size_t hasher, StreamDigest<size>& digest)
{
    for (std::uint64_t n = 0;; ++n) {
        const std::optional<std::span<const std::uint8_t>> bytes = ring.piece(n);
        if (!bytes)
            return;
        digest.add(*bytes);
        ring.hashed(hasher, n);
    }
}

} // namespace

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes, std::uint32_t continuing)
{
    // Both libraries' CRC-32 of no bytes is 0, so 0 starts a new one.
#ifdef VORNIC_CRC32_ISAL
    // ISA-L takes an int length: a longer span goes in pieces.
    constexpr std::size_t kLargest = std::size_t{1} << 30;
    std::uint32_t crc = continuing;
    do {
        const std::size_t length = std::min(bytes.size(), kLargest);
        crc = crc32_gzip_refl(crc, bytes.data(), static_cast<std::uint64_t>(length));
        bytes = bytes.subspan(length);
    } while (!bytes.empty());
    return crc;
#else
    return static_cast<std::uint32_t>(crc32_z(continuing, bytes.data(), bytes.size()));
#endif
}

std::uint32_t crc32WithChange(std::uint32_t crc, std::uint64_t size, std::uint64_t offset,
                              std::span<const std::uint8_t> before,
                              std::span<const std::uint8_t> after)
{
    // The CRC-32s of two files of one length differ by the CRC-32 of their difference
    // without its start and end terms: the CRC-32 of the differing bytes against that of as
    // many zeros, moved to the file's end past the bytes after them.
    constexpr std::size_t kChunk = 4096;
    static const std::array<std::uint8_t, kChunk> zeros{};
    std::array<std::uint8_t, kChunk> difference{};
    uLong ofDifference = 0;
    uLong ofZeros = 0;
    for (std::size_t at = 0; at < before.size(); at += kChunk) {
        const std::size_t length = std::min(kChunk, before.size() - at);
        for (std::size_t i = 0; i < length; ++i)
            difference[i] = before[at + i] ^ after[at + i];
        ofDifference = crc32_z(ofDifference, difference.data(), length);
        ofZeros = crc32_z(ofZeros, zeros.data(), length);
    }
    // Moved in steps that z_off_t holds, which on Windows is 32 bits.
    uLong moved = ofDifference ^ ofZeros;
    std::uint64_t following = size - offset - before.size();
    constexpr auto kLargestStep = std::uint64_t(std::numeric_limits<z_off_t>::max());
    do {
        const std::uint64_t step = std::min(following, kLargestStep);
        moved = crc32_combine(moved, 0, static_cast<z_off_t>(step));
        following -= step;
    } while (following > 0);
    return crc ^ static_cast<std::uint32_t>(moved);
}

RomChecksums checksumsOf(std::span<const std::uint8_t> bytes)
{
    RomChecksums sums;
    sums.size = bytes.size();
    sums.crc32 = crc32Of(bytes);

    gcry_md_hd_t hash = nullptr;
    if (!gcryptReady() || gcry_md_open(&hash, 0, 0) != 0)
        return sums;
    // Each is enabled on its own, so that a hash the library refuses leaves the other.
    gcry_md_enable(hash, GCRY_MD_MD5);
    gcry_md_enable(hash, GCRY_MD_SHA1);
    gcry_md_write(hash, bytes.data(), bytes.size());
    sums.md5 = digestOf<16>(hash, GCRY_MD_MD5);
    sums.sha1 = digestOf<20>(hash, GCRY_MD_SHA1);
    gcry_md_close(hash);
    return sums;
}

std::optional<RomChecksums> checksumsOfStream(const PieceReader& read)
{
    PieceRing ring;
    StreamDigest<16> md5(GCRY_MD_MD5);
    StreamDigest<20> sha1(GCRY_MD_SHA1);
    RomChecksums sums;
    bool failed = false;
    {
        std::jthread md5Hasher([&] { hashPieces(ring, 0, md5); });
        std::jthread sha1Hasher([&] { hashPieces(ring, 1, sha1); });
        for (std::uint64_t n = 0;; ++n) {
            const std::span<std::uint8_t> buffer = ring.bufferFor(n);
            const std::int64_t count = read(buffer);
            if (count <= 0) {
                failed = count < 0;
                break;
            }
            const auto bytes = buffer.first(static_cast<std::size_t>(count));
            sums.crc32 = crc32Of(bytes, sums.crc32);
            sums.size += bytes.size();
            ring.filled(n, bytes.size());
        }
        ring.end();
    }
    if (failed)
        return std::nullopt;
    sums.md5 = md5.digest();
    sums.sha1 = sha1.digest();
    return sums;
}

std::string crc32Text(std::uint32_t crc)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
    return text;
}

std::string digestText(std::span<const std::uint8_t> digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

} // namespace VornicEditor
