#include "checksum/checksums.h"

#include <gcrypt.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>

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
