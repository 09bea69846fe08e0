/*
 * Walks two images side by side and hands each changed stretch, then the tail that a longer
 * modified image adds, to one IpsWriter in rising order. A refusal returns early, with the sizes
 * filled in but no patch bytes. The writer is finished last, and is given a size to cut to only
 * when the modified image is shorter.
 */
#include "formats/ips_diff.h"

#include "formats/byte_runs.h"
#include "formats/ips_writer.h"

#include <algorithm>

namespace VornicEditor
{
namespace
{

constexpr std::size_t kRecordHeader = 5; // offset and size

IpsDiff refused(IpsDiff diff, IpsDiffError error, std::uint64_t offset = 0)
{
    diff.error = error;
    diff.failedOffset = offset;
    return diff;
}

} // namespace

IpsDiff diffAsIps(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified)
{
    IpsDiff diff;
    diff.originalSize = original.size();
    diff.modifiedSize = modified.size();
    // Three bytes hold at most 0xFFFFFF, so a cut to 0x1000000 is refused before anything is
    // compared.
    if (modified.size() < original.size() && modified.size() >= std::size_t(kIpsOffsetLimit))
        return refused(std::move(diff), IpsDiffError::SizeTooLarge);

    IpsWriter writer;
    const std::size_t end = std::min(original.size(), modified.size());
    std::size_t start = firstDifference(original, modified, 0, end);
    while (start < end) {
        // Changes fewer unchanged bytes apart than a record's header share a record.
        std::size_t stop = firstSameByte(original, modified, start, end);
        while (stop < end) {
            const std::size_t next = firstDifference(original, modified, stop, end);
            // Carrying five unchanged bytes costs as much as a new header, so only gaps of one to
            // four are bridged. When next is end, no change follows and the stretch stops at its
            // last changed byte.
            if (next == end || next - stop >= kRecordHeader)
                break;
            stop = firstSameByte(original, modified, next, end);
        }
        const std::optional<std::uint8_t> byteBefore =
            start > 0 ? std::optional<std::uint8_t>(modified[start - 1]) : std::nullopt;
        // byteBefore is empty only at offset 0, never at 0x454F46, so an offset error is the only
        // one possible here. The record that failed may open with bridged, unchanged bytes, hence
        // the search for the first real change from there.
        if (writer.write(start, modified.subspan(start, stop - start), byteBefore) !=
            IpsWriteError::None)
            return refused(std::move(diff), IpsDiffError::OffsetTooLarge,
                           firstDifference(original, modified,
                                           static_cast<std::size_t>(writer.failedOffset()), end));
        start = firstDifference(original, modified, stop, end);
    }
    // Past the original's end, every byte of a longer image is a change.
    if (modified.size() > end) {
        const std::optional<std::uint8_t> byteBefore =
            end > 0 ? std::optional<std::uint8_t>(modified[end - 1]) : std::nullopt;
        if (writer.write(end, modified.subspan(end), byteBefore) != IpsWriteError::None)
            return refused(std::move(diff), IpsDiffError::OffsetTooLarge, writer.failedOffset());
    }
    diff.recordCount = writer.recordCount();
    diff.runCount = writer.runCount();
    const bool cut = modified.size() < original.size();
    diff.bytes = writer.finish(cut ? std::optional(std::uint32_t(modified.size())) : std::nullopt);
    return diff;
}

} // namespace VornicEditor
