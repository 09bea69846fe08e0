/*
 * Decides by size alone whether an image may carry a copier header, and confirms it by the size
 * and CRC-32 of what lies beneath.
 */
#include "formats/copier_header.h"

#include "checksum/checksums.h"

namespace VornicEditor
{
namespace
{

constexpr std::uint64_t kBankSize = std::uint64_t{32} * 1024;

} // namespace

bool looksHeadered(std::uint64_t imageSize)
{
    return imageSize % kBankSize == kCopierHeaderSize;
}

std::optional<std::span<const std::uint8_t>>
beneathCopierHeader(std::span<const std::uint8_t> image, std::uint64_t sourceSize,
                    std::uint32_t sourceCrc)
{
    // The remainder test comes first: it passes no size below 512, so the subtraction cannot wrap.
    // 33,280 passes, leaving 32,768.
    if (!looksHeadered(image.size()) || image.size() - kCopierHeaderSize != sourceSize)
        return std::nullopt;
    const std::span<const std::uint8_t> beneath = image.subspan(kCopierHeaderSize);
    if (crc32Of(beneath) != sourceCrc)
        return std::nullopt;
    return beneath;
}

} // namespace VornicEditor
