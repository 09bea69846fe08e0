#include "formats/ips_decoder.h"

#include <algorithm>
#include <string_view>

namespace VornicEditor
{
namespace
{

constexpr std::string_view kHeader = "PATCH";
constexpr std::string_view kFooter = "EOF";
constexpr std::size_t kTruncationSize = 3;

bool holdsAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text)
{
    return at + text.size() <= bytes.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + std::ptrdiff_t(at));
}

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[at + std::size_t(i)];
    return value;
}

IpsDecoding refused(IpsReadError error, std::size_t at)
{
    IpsDecoding decoding;
    decoding.error = error;
    decoding.errorAt = at;
    return decoding;
}

} // namespace

// Too long: to be split as the decoder learns to grow and cut a ROM.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
IpsDecoding decodeIps(std::span<const std::uint8_t> patch)
{
    if (patch.size() < kHeader.size()) {
        const bool startOfHeader = std::equal(patch.begin(), patch.end(), kHeader.begin());
        return refused(startOfHeader ? IpsReadError::TruncatedHeader : IpsReadError::NotIps, 0);
    }
    if (!holdsAt(patch, 0, kHeader))
        return refused(IpsReadError::NotIps, 0);

    IpsDecoding decoding;
    std::size_t at = kHeader.size();
    while (true) {
        const std::size_t left = patch.size() - at;
        if (holdsAt(patch, at, kFooter)) {
            const std::size_t after = left - kFooter.size();
            if (after == 0)
                return decoding;
            return refused(after == kTruncationSize ? IpsReadError::TruncationExtension
                                                    : IpsReadError::BytesAfterEof,
                           at + kFooter.size());
        }
        // Nothing left, or the start of "EOF" and then the end: the end mark is missing.
        if (left < kFooter.size() &&
            std::equal(patch.begin() + std::ptrdiff_t(at), patch.end(), kFooter.begin()))
            return refused(IpsReadError::MissingEof, at);
        if (left < 5)
            return refused(IpsReadError::TruncatedRecord, at);

        IpsPatchRecord record;
        record.patchOffset = at;
        record.offset = static_cast<std::int32_t>(bigEndian(patch, at, 3));
        const std::size_t size = bigEndian(patch, at + 3, 2);
        if (size == 0) {
            if (left < 8)
                return refused(IpsReadError::TruncatedRecord, at);
            const std::size_t length = bigEndian(patch, at + 5, 2);
            if (length == 0)
                return refused(IpsReadError::EmptyRun, at);
            record.data.assign(length, patch[at + 7]);
            record.run = true;
            at += 8;
        } else {
            if (left < 5 + size)
                return refused(IpsReadError::TruncatedRecord, at);
            const auto start = patch.begin() + std::ptrdiff_t(at + 5);
            record.data.assign(start, start + std::ptrdiff_t(size));
            at += 5 + size;
        }
        decoding.records.push_back(std::move(record));
    }
}

} // namespace VornicEditor
