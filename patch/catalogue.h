// The built-in table of patches: two lists of entries, each tied to fixed offsets of the ROM
// image. An entry says what selecting it does to the panel (caption, maximum, picture) and
// how a patch value turns into writes. applyEntry hands those writes to the ROM writer as
// one change, so an entry lands whole or not at all.
#pragma once

#include "rom/rom_writer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VornicEditor
{

// A ROM image is 4 MiB: every write, two bytes wide at most, must end inside it.
constexpr std::int64_t kRomImageSize = std::int64_t{4} * 1024 * 1024;

// The largest patch value: the value box's maximum until an entry lowers it, and the largest
// value an entry that sets no maximum of its own takes.
constexpr std::int32_t kLargestPatchValue = 65535;

enum class PatchList { Characters, Physics };

// What a write puts at its offset.
enum class WriteValue {
    PatchValue,        // v
    PatchValuePlusOne, // v + 1, with the byte count of v
    FixedByte,         // a constant of the table
};

enum class ByteCount {
    ByRule, // 2 when v is above 255, else 1, computed once from v
    One,
};

struct WriteTemplate {
    WriteValue value;
    ByteCount count;
    std::int32_t offset;
    std::uint8_t fixedByte = 0;
};

enum class Condition {
    Always,
    ValueIsOne, // exactly 1: 0 and everything from 2 up take the other branch
};

struct PatchEntry {
    std::string_view itemText;
    std::string_view caption;
    int maximum;                  // 0: selecting the entry leaves the maximum as it is
    std::string_view picturePath; // empty: selecting the entry leaves the picture as it is
    Condition condition;
    std::span<const WriteTemplate> writesWhenMet;
    std::span<const WriteTemplate> writesOtherwise;
    bool confirms;

    std::optional<int> maximumToSet() const
    {
        return maximum > 0 ? std::optional<int>(maximum) : std::nullopt;
    }
};

// The entries of a list, in the order the list shows them.
std::span<const PatchEntry> entriesOf(PatchList list);

// The entry at a position of a list, or nullptr when the index names none (-1 included).
const PatchEntry* findEntry(PatchList list, int index);

// 2 when v is above 255, else 1.
constexpr std::int32_t byteCountFor(std::int32_t v)
{
    return v > 255 ? 2 : 1;
}

// The writes the entry makes for patch value v, in order.
std::vector<RomWrite> writesFor(const PatchEntry& entry, std::int32_t v);

struct ApplyResult {
    RomReport report;      // the ROM writer's account, with the bytes before and after
    bool confirms = false; // the entry wants a confirmation window; false when the change failed

    bool ok() const { return report.ok(); }
    std::string message() const { return report.message(); }
};

ApplyResult applyEntry(const PatchEntry& entry, std::int32_t v,
                       const RomWriteOptions& options = {});

} // namespace VornicEditor
