#include "checksum/checksums.h"

#include <gcrypt.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <limits>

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

} // namespace

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes, std::uint32_t continuing)
{
    // zlib's CRC-32 of no bytes is 0, so 0 starts a new one.
    return static_cast<std::uint32_t>(crc32_z(continuing, bytes.data(), bytes.size()));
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
