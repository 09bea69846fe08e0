/*
 * Turns the recorded changes of a landed patch into the writes that undo or redo it, and into the
 * bytes those writes should meet in the file. The write lists come straight from each change's
 * stored bytes. The expected bytes go through a map from file position to byte, built from all
 * changes together, because with overlapping writes one change's record alone does not show what
 * the file held before or after the whole. The file itself is never opened here.
 */
#include "patch/change_reversal.h"

#include <map>

namespace VornicEditor
{
namespace
{

RomWrite writeOf(const RomChange& change, const std::array<std::uint8_t, 4>& bytes)
{
    // The lowest address holds the lowest byte, so the loop starts at the last one: bytes 34 12
    // give 0x12, then 0x1234.
    std::uint32_t value = 0;
    for (int i = change.byteCount - 1; i >= 0; --i)
        value = value << 8 | bytes[static_cast<std::size_t>(i)];
    return {static_cast<std::int32_t>(value), change.byteCount, change.offset};
}

// Every byte the change touched, with the byte it held before the change (first write to
// touch it) or after it (last write to touch it).
std::map<std::int64_t, std::uint8_t> fileBytes(std::span<const RomChange> changes, bool after)
{
    std::map<std::int64_t, std::uint8_t> bytes;
    for (const RomChange& change : changes) {
        for (int i = 0; i < change.byteCount; ++i) {
            const std::int64_t at = std::int64_t{change.offset} + i;
            const auto index = static_cast<std::size_t>(i);
            // If one write turns a byte from 1 to 2 and a later one from 2 to 3, assignment leaves
            // 3 as the after byte, while try_emplace keeps the first entry, 1, as the before byte.
            if (after)
                bytes[at] = change.after[index];
            else
                bytes.try_emplace(at, change.before[index]);
        }
    }
    return bytes;
}

std::vector<std::array<std::uint8_t, 4>> bytesOver(const std::map<std::int64_t, std::uint8_t>& file,
                                                   std::span<const RomWrite> writes)
{
    std::vector<std::array<std::uint8_t, 4>> result;
    result.reserve(writes.size());
    for (const RomWrite& write : writes) {
        // Positions past the write's byte count, or that no change touched, stay 0.
        std::array<std::uint8_t, 4> bytes{};
        for (int i = 0; i < write.byteCount && i < 4; ++i) {
            const auto found = file.find(std::int64_t{write.offset} + i);
            if (found != file.end())
                bytes[static_cast<std::size_t>(i)] = found->second;
        }
        result.push_back(bytes);
    }
    return result;
}

} // namespace

std::vector<RomWrite> undoWrites(std::span<const RomChange> changes)
{
    std::vector<RomWrite> writes;
    writes.reserve(changes.size());
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        writes.push_back(writeOf(*it, it->before));
    return writes;
}

std::vector<RomWrite> redoWrites(std::span<const RomChange> changes)
{
    std::vector<RomWrite> writes;
    writes.reserve(changes.size());
    for (const RomChange& change : changes)
        writes.push_back(writeOf(change, change.after));
    return writes;
}

std::vector<std::array<std::uint8_t, 4>> bytesAfterChange(std::span<const RomChange> changes,
                                                          std::span<const RomWrite> writes)
{
    return bytesOver(fileBytes(changes, true), writes);
}

std::vector<std::array<std::uint8_t, 4>> bytesBeforeChange(std::span<const RomChange> changes,
                                                           std::span<const RomWrite> writes)
{
    return bytesOver(fileBytes(changes, false), writes);
}

} // namespace VornicEditor
