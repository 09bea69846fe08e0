/*
 * Pairs each byte Apply would write with the byte in the ROM now, taking the writes from the same
 * writesFor that applying an entry uses. Every early return leaves the byte list empty.
 */
#include "patch/apply_preview.h"

namespace VornicEditor
{

ApplyPreview previewApply(const PatchPanel& panel)
{
    ApplyPreview preview;
    preview.entry = panel.applyTarget();
    preview.value = panel.patchValue();
    if (!preview.entry)
        return preview;

    const std::vector<RomWrite> writes = writesFor(*preview.entry, preview.value);
    if (writes.empty())
        return preview;
    std::vector<RomRange> ranges;
    ranges.reserve(writes.size());
    for (const RomWrite& w : writes)
        ranges.push_back({w.offset, w.byteCount});
    const RomWriteOptions& options = panel.romOptions();
    // Apply puts a waiting journal back first: its bytes are the ones Apply replaces.
    preview.read = readRom(ranges, options.path, options.io, RomView::AfterRecovery);
    if (!preview.read.ok())
        return preview;

    // One range was asked for per write, in the same order, so read.bytes[i] belongs to writes[i].
    // All were read up front, so `now` does not reflect earlier writes in the list.
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const auto after = bytesOf(writes[i]);
        for (std::int32_t b = 0; b < writes[i].byteCount; ++b) {
            const auto at = static_cast<std::size_t>(b);
            preview.bytes.push_back(
                {std::int64_t{writes[i].offset} + b, preview.read.bytes[i][at], after[at]});
        }
    }
    return preview;
}

} // namespace VornicEditor
