#include "cli/bps_patch.h"

#include "cli/read_whole_file.h"
#include "formats/bps_decoder.h"
#include "formats/bps_encoder.h"
#include "text/display_text.h"

#include <algorithm>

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

BpsExport makeBpsPatch(const std::string& romPath, std::span<const RomWrite> writes)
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

    // Later writes see earlier ones, as in the ROM writer.
    std::vector<std::uint8_t> target = source.bytes;
    for (const RomWrite& write : writes) {
        RomChange change;
        change.offset = write.offset;
        change.byteCount = write.byteCount;
        change.after = bytesOf(write);
        for (std::int32_t i = 0; i < write.byteCount; ++i) {
            std::uint8_t& byte = target[static_cast<std::size_t>(write.offset + i)];
            change.before[static_cast<std::size_t>(i)] = byte;
            byte = change.after[static_cast<std::size_t>(i)];
        }
        result.changes.push_back(change);
    }

    result.patch = encodeBps(source.bytes, target);
    // The encoder has worked both out already; they end the patch.
    const BpsHeaderRead header = readBpsHeader(result.patch);
    result.sourceCrc = header.header.sourceCrc;
    result.targetCrc = header.header.targetCrc;
    return result;
}

} // namespace VornicEditor::Cli
