// The rollback journal that lets a change to the ROM survive a crash or a power loss.
//
// Before the first byte of a change moves, the writer stores beside the ROM (PATH-journal)
// what identifies the ROM and the bytes each write will overwrite, with a checksum, and syncs
// it. Only then does the ROM change; once the ROM is synced the journal goes. So a journal
// found later means an interrupted change, and its bytes are what the ROM held before it:
// put back, they undo whatever part of the change had landed. A journal that fails its
// checksum was cut short while being written, before any byte of the ROM moved.
//
// Layout, integers little-endian: "VORNICJ1", the ROM's size (8 bytes), device (8) and inode
// (8), the number of entries (4), then per entry its offset (4), byte count (1) and four
// bytes of which the first byte-count are the ROM's, and last a 64-bit FNV-1a checksum of
// everything before it.
#pragma once

#include "rom/rom_io.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace VornicEditor
{

// What a journal says about the file it belongs to.
struct RomIdentity {
    std::int64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const RomIdentity&) const = default;
};

RomIdentity identityOf(const RomFileStatus& status);

// One range of the ROM with the bytes it held before the change.
struct JournalEntry {
    std::int32_t offset = 0;
    std::int32_t byteCount = 0;
    std::array<std::uint8_t, 4> bytes{};
};

struct Journal {
    RomIdentity rom;
    std::vector<JournalEntry> entries;
};

// "file.bin-journal" for "file.bin".
std::string journalPathFor(const std::string& romPath);

std::vector<std::uint8_t> encodeJournal(const Journal& journal);

// The journal the bytes hold, or nullopt when they are cut short or fail the checksum.
std::optional<Journal> decodeJournal(std::span<const std::uint8_t> bytes);

// What stands under the journal's name.
struct JournalFile {
    bool exists = false;
    int systemError = 0;            // errno when it exists but could not be read
    bool foreign = false;           // a file that is no journal of ours: too big, or another format
    std::optional<Journal> journal; // nullopt for a torn journal
};

JournalFile readJournal(RomIo& io, const std::string& path);

// Creates the journal, writes it whole and, with sync, flushes it and its directory. 0, or
// the errno of the step that failed; a journal that failed part-way is removed again.
int writeJournal(RomIo& io, const std::string& path, const Journal& journal, bool sync);

} // namespace VornicEditor
