// What a patch entry's offsets of the ROM image hold now, and what that means for the entry.
//
// An entry that writes the patch value shows, at each offset, its bytes and the value they
// hold read as one byte and as two; Apply writes a value in one byte up to 255 and in two
// above, so the reading that Apply would write back is the two-byte one exactly when it is
// above 255. An entry of fixed bytes is "on" when its offsets hold the bytes of its v = 1
// branch (or of its only branch), "off" when they hold those of its other branch, and
// "neither" otherwise. Reading needs read access only; the window's tooltips and
// `vornic-patch show` both ask here.
#pragma once

#include "patch/catalogue.h"
#include "rom/rom_reading.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VornicEditor
{

enum class SwitchState { On, Off, Neither };

// "on", "off", "neither".
std::string_view switchStateName(SwitchState state);

struct OffsetReading {
    std::int32_t offset = 0;
    WriteValue writes = WriteValue::PatchValue; // what the entry puts here
    // Bytes read: 2 where the entry's byte count follows the byte-count rule, else 1.
    std::int32_t byteCount = 1;
    std::array<std::uint8_t, 2> bytes{};
    // Entries of fixed bytes: the byte each branch puts here, when it writes here at all.
    std::optional<std::uint8_t> onByte;
    std::optional<std::uint8_t> offByte;

    int oneByte() const { return bytes[0]; }
    int twoBytes() const { return bytes[0] | bytes[1] << 8; }
    // How many bytes Apply writes for the value that stands here: two only when the two-byte
    // reading is above 255, where one byte would not give it back.
    std::int32_t countWrittenBack() const { return byteCount == 2 ? byteCountFor(twoBytes()) : 1; }
};

struct EntryState {
    RomRead read; // why the offsets could not be read, when they could not
    std::vector<OffsetReading> offsets;
    std::optional<SwitchState> state; // entries of fixed bytes only

    bool ok() const { return read.ok(); }
};

// Opens the ROM for reading only, reads every offset the entry writes in any branch, and
// closes it again.
EntryState readEntryState(const PatchEntry& entry, const std::string& romPath = kRomFileName,
                          FileIo* io = nullptr, RomView view = RomView::AsItIs);

// The entry's state as lines of text: one per offset, or the reason it could not be read.
// `vornic-patch show` and the window's tooltips put these under the entry's name.
std::vector<std::string> entryStateLines(const EntryState& state);

} // namespace VornicEditor
