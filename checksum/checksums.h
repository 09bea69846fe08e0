// The checksums ROM images are catalogued by (their size, CRC-32, MD5 and SHA-1) and the
// CRC-32 BPS patches carry, from well-kept libraries so that no hash here is written by hand:
// CRC-32 from ISA-L where it is built in (its carry-less multiply runs at the speed of
// memory), else from zlib, whose values are the same; MD5 and SHA-1 from libgcrypt. Bytes in,
// values out: no files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace VornicEditor
{

// The CRC-32 of zlib, which BPS patches and ROM catalogues use alike. continuing: the CRC-32 of
// the bytes before these, so that one made of pieces needs no copy of them in one place.
std::uint32_t crc32Of(std::span<const std::uint8_t> bytes, std::uint32_t continuing = 0);

// The CRC-32 of size bytes whose CRC-32 is crc, once the bytes `before` at offset are replaced
// by `after`, of the same length: worked out from the changed bytes alone, in time of their
// length and not of size, as CRC-32 is linear.
std::uint32_t crc32WithChange(std::uint32_t crc, std::uint64_t size, std::uint64_t offset,
                              std::span<const std::uint8_t> before,
                              std::span<const std::uint8_t> after);

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha1Digest = std::array<std::uint8_t, 20>;

struct RomChecksums {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    // None where the system's libgcrypt refuses the hash, as it refuses MD5 in FIPS mode.
    std::optional<Md5Digest> md5;
    std::optional<Sha1Digest> sha1;
};

// One pass of each library over the bytes.
RomChecksums checksumsOf(std::span<const std::uint8_t> bytes);

// Fills the buffer with the next bytes of a stream: how many it put there, 0 at the end, or
// below 0 when the stream cannot be read (the reader keeps the reason).
using PieceReader = std::function<std::int64_t(std::span<std::uint8_t> buffer)>;

// The same sums of a stream, hashed as it is read: a few pieces of it held at a time, and MD5
// and SHA-1 each on a thread of its own while the next piece is read and its CRC-32 taken.
// None when a read fails.
std::optional<RomChecksums> checksumsOfStream(const PieceReader& read);

// "1A2B3C4D": a CRC-32 as patching programs and ROM catalogues show it.
std::string crc32Text(std::uint32_t crc);

// "d41d8cd9...": a digest in lower-case hexadecimal, as md5sum and sha1sum print it.
std::string digestText(std::span<const std::uint8_t> digest);

} // namespace VornicEditor
