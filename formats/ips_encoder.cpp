/*
 * Checks the writes, overlays them by merging them as a single patch, and passes the merged ranges
 * to IpsWriter. The records list keeps one entry per write as given, while the patch bytes come
 * from the merged ranges, so the two can differ in number. A failure returns a fresh result
 * holding only the error, a write's index and an offset. With no writes, the patch is just "PATCH"
 * and "EOF".
 */
#include "formats/ips_encoder.h"

#include "formats/ips_writer.h"
#include "formats/patch_merge.h"

#include <array>

namespace VornicEditor
{
namespace
{

IpsEncoding failed(IpsError error, std::size_t index, std::int32_t offset)
{
    IpsEncoding encoding;
    encoding.error = error;
    encoding.failedWrite = index;
    encoding.failedOffset = offset;
    return encoding;
}

// The first write that covers offset.
std::size_t firstWriteReaching(std::span<const RomWrite> writes, std::uint64_t offset)
{
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const auto start = std::uint64_t(writes[i].offset);
        if (start <= offset && offset < start + std::uint64_t(writes[i].byteCount))
            return i;
    }
    return 0;
}

} // namespace

IpsEncoding encodeIps(std::span<const RomWrite> writes,
                      std::optional<std::uint8_t> romByteBeforeEof)
{
    IpsEncoding encoding;
    std::vector<std::array<std::uint8_t, 4>> values;
    values.reserve(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const RomWrite& write = writes[i];
        if (write.byteCount < 1 || write.byteCount > 4)
            return failed(IpsError::BadByteCount, i, write.offset);
        if (write.offset < 0)
            return failed(IpsError::NegativeOffset, i, write.offset);
        if (write.offset >= kIpsOffsetLimit)
            return failed(IpsError::OffsetTooLarge, i, write.offset);
        values.push_back(bytesOf(write));
        encoding.records.push_back(
            {write.offset, {values.back().begin(), values.back().begin() + write.byteCount}});
    }

    // Later writes over earlier ones, as the ROM writer lands them; what they leave together
    // is written as runs, none touching the next.
    PatchWrites all;
    // The merge reads these bytes where they lie in encoding.records, so that list must not change
    // until the merge has returned.
    for (const IpsRecord& record : encoding.records)
        all.writes.push_back({std::uint64_t(record.offset), record.data});
    // A lone patch has no other to disagree with, so no collision can arise. The ranges come back
    // in rising order, as the writer needs them.
    const MergedWrites merged = mergePatchWrites(std::span(&all, 1));
    IpsWriter writer;
    for (const MergedRange& range : merged.ranges) {
        // No write covers the byte before a run, so it is the ROM's own.
        const std::optional<std::uint8_t> byteBefore =
            range.offset == std::uint64_t(kIpsEofOffset) ? romByteBeforeEof : std::nullopt;
        switch (writer.write(range.offset, merged.bytesOf(range), byteBefore)) {
        case IpsWriteError::None:
            break;
        // Every write starts below the limit, but a record split can still fall on it: when nine
        // equal bytes end at 0xFFFFFF they become a run-length record, and different bytes after
        // them would need a record at 0x1000000.
        case IpsWriteError::OffsetTooLarge: // a write reaching past 0x1000000
            return failed(IpsError::OffsetTooLarge,
                          firstWriteReaching(writes, writer.failedOffset()),
                          std::int32_t(writer.failedOffset()));
        case IpsWriteError::NeedsByteBeforeEof:
            return failed(IpsError::NeedsByteBeforeEof,
                          firstWriteReaching(writes, writer.failedOffset()), kIpsEofOffset);
        }
    }
    // Two adjacent four-byte writes, for example, are two entries in records but one record here.
    encoding.recordCount = writer.recordCount();
    encoding.bytes = writer.finish();
    return encoding;
}

} // namespace VornicEditor
