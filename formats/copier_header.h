// The 512-byte header that some cartridge copiers put before a ROM image. A patch made for the
// image without it is applied beneath it only by one rule, with no guessing beyond it: the
// image is 512 bytes longer than a multiple of 32 KiB, and the image without its first 512
// bytes has exactly the size and CRC-32 the patch names for its source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace VornicEditor
{

inline constexpr std::size_t kCopierHeaderSize = 512;

// Whether an image of this size looks as if it carries a copier header.
bool looksHeadered(std::uint64_t imageSize);

// The image beneath its copier header, when the rule above holds for a patch whose source has
// sourceSize and sourceCrc; nullopt otherwise, and always for an image that is the source
// itself.
std::optional<std::span<const std::uint8_t>>
beneathCopierHeader(std::span<const std::uint8_t> image, std::uint64_t sourceSize,
                    std::uint32_t sourceCrc);

} // namespace VornicEditor
