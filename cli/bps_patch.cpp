#include "cli/bps_patch.h"

#include "files/read_whole_file.h"
#include "formats/bps_decoder.h"
#include "formats/bps_encoder.h"
#include "text/display_text.h"

#include <algorithm>
#include <array>

namespace VornicEditor::Cli
{
namespace
{

// The writer's own refusals, in its words, so that bps refuses what apply would refuse.
std::string refusalOf(std::span<const RomWrite> writes, std::int64_t romSize)
{
    std::int64_t needed = 0;
    for (const RomWrite& write : writes) {
        if (write.byteCount < 1 || write.byteCount > 4)
            return "A write must have 1 to 4 bytes.";
        if (write.offset < 0)
            return "A write cannot start before the beginning of the file.";
        needed = std::max<std::int64_t>(needed, std::int64_t{write.offset} + write.byteCount);
    }
    if (needed > romSize)
        return "The file has " + std::to_string(romSize) + " bytes, but the patch writes up to " +
               hexOffset(needed - 1) +
               ". It is smaller than the patch needs and may not be the right ROM image.";
    return {};
}

} // namespace

BpsExport makeBpsPatch(const std::string& romPath, std::span<const RomWrite> writes,
                       std::span<const std::uint8_t> metadata)
{
    BpsExport result;
    const WholeFileRead source = readWholeFile(romPath);
    if (!source.ok()) {
        result.error = "Cannot read " + printableName(romPath) + ": " + source.error + ".";
        return result;
    }
    if (const std::string refusal =
            refusalOf(writes, static_cast<std::int64_t>(source.bytes.size()));
        !refusal.empty()) {
        result.error = "Cannot make a patch for " + printableName(romPath) + ": " + refusal;
        return result;
    }

    // Later writes see earlier ones, as in the ROM writer: each byte before a write is the one
    // the latest earlier write covering it left, else the ROM's own. The target is never
    // copied whole; the merge gives the bytes the writes leave, and the encoder reads the rest
    // from the ROM.
    std::vector<std::array<std::uint8_t, 4>> values;
    values.reserve(writes.size());
    PatchWrites all{romPath, {}};
    for (const RomWrite& write : writes) {
        values.push_back(bytesOf(write));
        all.writes.push_back({std::uint64_t(write.offset),
                              std::span(values.back()).first(std::size_t(write.byteCount))});
    }
    for (std::size_t w = 0; w < writes.size(); ++w) {
        RomChange change;
        change.offset = writes[w].offset;
        change.byteCount = writes[w].byteCount;
        change.after = values[w];
        for (std::int32_t i = 0; i < change.byteCount; ++i) {
            const std::int64_t at = std::int64_t{change.offset} + i;
            std::uint8_t before = source.bytes[static_cast<std::size_t>(at)];
            for (std::size_t earlier = w; earlier-- > 0;) {
                const std::int64_t from = writes[earlier].offset;
                if (at >= from && at < from + writes[earlier].byteCount) {
                    before = values[earlier][static_cast<std::size_t>(at - from)];
                    break;
                }
            }
            change.before[static_cast<std::size_t>(i)] = before;
        }
        result.changes.push_back(change);
    }

    result.patch = encodeBpsOverwrite(source.bytes, mergePatchWrites(std::span(&all, 1)), metadata);
    // The encoder has worked both out already; they end the patch.
    const BpsHeaderRead header = readBpsHeader(result.patch);
    result.sourceCrc = header.header.sourceCrc;
    result.targetCrc = header.header.targetCrc;
    return result;
}

} // namespace VornicEditor::Cli
