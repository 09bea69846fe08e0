/*
 * Holds the built-in patch entries as constant tables and turns a chosen entry and a value into
 * ROM writes. An index picks an entry, the entry's condition and the value pick one of its two
 * branches, and each template in that branch becomes one write. applyEntry hands the resulting
 * list to the ROM writer. The tables are checked while compiling, so a malformed entry stops the
 * build.
 */
#include "patch/catalogue.h"

#include <array>

namespace VornicEditor
{
namespace
{

using enum WriteValue;
using enum ByteCount;

// ByRule leaves the number of bytes open until writesFor works it out from the value.
constexpr WriteTemplate patchValue(std::int32_t offset)
{
    return {PatchValue, ByRule, offset};
}
// Takes the byte first and the offset second, the reverse of their order in the template.
constexpr WriteTemplate fixed(std::uint8_t byte, std::int32_t offset)
{
    return {FixedByte, One, offset, byte};
}

// Every write, grouped by the entry and branch it belongs to.
constexpr std::array livesWrites{patchValue(0x3882B8)};
constexpr std::array baddyHitWrites{patchValue(0x3FFA70)};
// A value of 99 puts 99 at 0xA362 and 100 at 0xA36B.
constexpr std::array bananaWrites{patchValue(0xA362),
                                  WriteTemplate{PatchValuePlusOne, ByRule, 0xA36B}};
// Both branches write the same offset, so applying a value other than 1 replaces the 0x60 with
// 0xA4.
constexpr std::array invincibleOnWrites{fixed(0x60, 0x3FA2A0)};
constexpr std::array invincibleOffWrites{fixed(0xA4, 0x3FA2A0)};
// The caption names three of these four offsets; the game needs all four.
constexpr std::array killOnContactWrites{fixed(0x82, 0x3FC746), fixed(0x82, 0x3FD320),
                                         fixed(0x00, 0x3FA79B), fixed(0xEA, 0x3686A2)};
// This entry has no other branch, so a value other than 1 writes nothing.
constexpr std::array keepAnimalsWrites{fixed(0x60, 0x8394), fixed(0x65, 0x3883CB)};
// Shares 0xA362 with the banana counter: whichever is applied last wins.
constexpr std::array jumpHeightWrites{patchValue(0xA362), patchValue(0x3FB964)};
// Fixed bytes under Condition::Always: the value entered has no effect on what is written.
constexpr std::array multiJumpWrites{fixed(0x29, 0x3FB925), fixed(0x80, 0x3FB924)};
// One byte whatever the value, unlike the ByRule writes above.
constexpr std::array animalJumpWrites{WriteTemplate{PatchValue, One, 0x3FBA14}};
constexpr std::span<const WriteTemplate> none{};

// Entries are found by position, so reordering them changes what an index selects.
constexpr std::array<PatchEntry, 6> characters{{
    {"Lives (Start With)", "Address = 0x3882b8", 0, "Images\\UI\\Life_Baloon_Red.gif",
     Condition::Always, livesWrites, none, false},
    {"Baddy Hit Counter", "Address = 0x3FFA70", 100, "Images\\UI\\Nibbet.gif", Condition::Always,
     baddyHitWrites, none, false},
    {"Banana Counter", "Address = 0xA362 , 0xA36B ", 255, "Images\\BananaBunch.gif",
     Condition::Always, bananaWrites, none, false},
    {"Brom Invinsibelity", "Address = 0x3FA2A0\n Value of '1' equals true", 1, "",
     Condition::ValueIsOne, invincibleOnWrites, invincibleOffWrites, false},
    {"Kill Enemies on Contact", "Address = 0x3FD320, 0x3FA79B, 0x3686A2\n Value of '1' equals true",
     1, "", Condition::ValueIsOne, killOnContactWrites, none, false},
    {"Keep Animals After completing levels.",
     "Address = 0x8394, 0x3883CB\n Value of '1' equals true", 0, "", Condition::ValueIsOne,
     keepAnimalsWrites, none, false},
}};

constexpr std::array<PatchEntry, 3> physics{{
    {"Brom (Jump Height)", "Address = 0xA362, 0x3FB964", 0, "", Condition::Always, jumpHeightWrites,
     none, false},
    {"Brom Jump Multiple Times in mid air.", "Address = 0x3FB925, 0x3FB924", 100, "",
     Condition::Always, multiJumpWrites, none, true},
    {"Animal Jump Height", "Address = 0x3FBA14", 255, "", Condition::Always, animalJumpWrites, none,
     true},
}};

template <std::size_t N> constexpr bool tableIsSound(const std::array<PatchEntry, N>& entries)
{
    for (const PatchEntry& e : entries) {
        if (e.itemText.empty() || !e.caption.starts_with("Address = "))
            return false;
        if (e.maximum != 0 && e.maximum != 1 && e.maximum != 100 && e.maximum != 255)
            return false;
        for (auto branch : {e.writesWhenMet, e.writesOtherwise}) {
            for (const WriteTemplate& w : branch) {
                // Leaves room for two bytes even where one is written: the last offset accepted is
                // kRomImageSize - 2.
                if (w.offset < 0 || w.offset + 2 > kRomImageSize)
                    return false;
                // With ByRule, a large value would widen the fixed byte's write and overwrite the
                // bytes beside it.
                if (w.value == FixedByte && w.count != One)
                    return false;
            }
        }
        // writesFor never takes the second branch of an Always entry, so writes put there would be
        // lost.
        if (e.condition == Condition::Always && !e.writesOtherwise.empty())
            return false;
    }
    return true;
}
static_assert(tableIsSound(characters));
static_assert(tableIsSound(physics));

} // namespace

std::span<const PatchEntry> entriesOf(PatchList list)
{
    // Any list other than Characters gets the physics table.
    if (list == PatchList::Characters)
        return characters;
    return physics;
}

// The pointer leads into a constant table, so it stays valid for the whole run and is not the
// caller's to free. An index outside the list, such as -1, gives nullptr.
const PatchEntry* findEntry(PatchList list, int index)
{
    const auto entries = entriesOf(list);
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return nullptr;
    return &entries[static_cast<std::size_t>(index)];
}

std::vector<RomWrite> writesFor(const PatchEntry& entry, std::int32_t v)
{
    // Worked out once from v, so all ByRule writes of an entry have the same width, the plus-one
    // write included.
    const std::int32_t n = byteCountFor(v);
    // The || binds before the ?, so an Always entry takes the first branch for any value, and a
    // ValueIsOne entry takes it for 1 alone.
    const auto branch = entry.condition == Condition::Always || v == 1 ? entry.writesWhenMet
                                                                       : entry.writesOtherwise;
    std::vector<RomWrite> writes;
    writes.reserve(branch.size());
    for (const WriteTemplate& w : branch) {
        std::int32_t value = 0;
        switch (w.value) {
        case PatchValue:
            value = v;
            break;
        case PatchValuePlusOne:
            // Wraps like the 32-bit addition it stands for instead of overflowing.
            value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u);
            break;
        case FixedByte:
            value = w.fixedByte;
            break;
        }
        writes.push_back({value, w.count == ByRule ? n : 1, w.offset});
    }
    return writes;
}

ApplyResult applyEntry(const PatchEntry& entry, std::int32_t v, const RomWriteOptions& options)
{
    const std::vector<RomWrite> writes = writesFor(entry, v);
    ApplyResult result{writeRom(writes, options), false};
    // A failed write never asks for the confirmation, even when the entry has one.
    result.confirms = result.ok() && entry.confirms;
    return result;
}

} // namespace VornicEditor
