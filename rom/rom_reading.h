// Reading a few byte ranges of the ROM image without the right to change it: the file is
// opened for reading only, inside the call, and closed again before it returns. What the
// window's tooltips and `vornic-patch show` say about the ROM comes from here, so a ROM that
// may not be written can still be looked at.
#pragma once

#include "rom/rom_writer.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace VornicEditor
{

struct RomRange {
    std::int32_t offset = 0;
    std::int32_t byteCount = 1; // 1 to 4
};

// Which bytes a read gives.
enum class RomView {
    AsItIs,        // what the file holds now
    AfterRecovery, // what it holds once a journal waiting beside it is put back, as the next
                   // change does first
};

struct RomRead {
    RomError error = RomError::None; // the writer's reasons, those that reading can meet
    int systemError = 0;             // errno of the failing call, 0 when the reader refused
    std::int32_t failedOffset = 0;   // where the range the error belongs to starts
    std::int64_t fileSize = 0;       // size of the image, once known
    std::int64_t neededSize = 0;     // smallest size every range fits in, for TooSmall
    std::string path;
    std::vector<std::array<std::uint8_t, 4>> bytes; // one per range, in order; empty on error
    bool journalApplied = false; // AfterRecovery: a waiting journal's old bytes are in bytes

    bool ok() const { return error == RomError::None; }
    // "Cannot read file.bin:" and the reason, worded as the writer words its own.
    std::string message() const;
};

// The bytes of every range, or why they cannot be had. No ranges: only checks that the file
// opens for reading and is a regular file, and learns its size.
RomRead readRom(std::span<const RomRange> ranges, const std::string& path = kRomFileName,
                FileIo* io = nullptr, RomView view = RomView::AsItIs);

} // namespace VornicEditor
