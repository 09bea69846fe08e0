// Journals as an interrupted change leaves them, made in a line or two: each range with its
// offset, its old bytes and its new bytes. Needs no Qt, so the Windows tests use it too.
//
// journalOf makes one of the format before today's ("VORNICJ2", no CRC-32 of the ROM), as the
// version before left them and as the program still reads them; withRomChecksum makes it one
// of today's, for the ROM file as it was before the change.
#pragma once

#include "rom/journal_recovery.h"
#include "rom/rom_journal.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace VornicTest
{

struct RangeBytes {
    std::int64_t offset = 0;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
};

inline VornicEditor::Journal journalOf(const VornicEditor::RomIdentity& rom,
                                       std::initializer_list<RangeBytes> ranges)
{
    VornicEditor::Journal journal;
    journal.version = 2;
    journal.rom = rom;
    for (const RangeBytes& range : ranges)
        journal.add(range.offset, range.before, range.after);
    return journal;
}

// Today's journal of the same change: the CRC-32 of the ROM at romPath, as it is with the
// journal's old bytes in its ranges, which is the ROM before the change.
inline VornicEditor::Journal withRomChecksum(VornicEditor::Journal journal,
                                             const std::string& romPath)
{
    VornicEditor::FileIo& io = VornicEditor::systemFileIo();
    const int fd = io.openForReading(romPath);
    VornicEditor::RomFileStatus status;
    journal.version = 3;
    if (fd >= 0 && io.status(fd, status) == 0)
        VornicEditor::romChecksum(io, fd, status.size, &journal, journal.romChecksum);
    if (fd >= 0)
        io.close(fd);
    return journal;
}

// The journal's bytes as a file holds them.
inline std::string journalFileBytes(const VornicEditor::Journal& journal)
{
    const std::vector<std::uint8_t> bytes = VornicEditor::encodeJournal(journal);
    return std::string(bytes.begin(), bytes.end());
}

// A journal in the format before this one ("VORNICJ1"): entries of 1 to 4 old bytes, no new
// ones, as the program before this one left it.
inline std::string earlierFormatJournal(const VornicEditor::RomIdentity& rom,
                                        std::initializer_list<RangeBytes> ranges)
{
    std::string out = "VORNICJ1";
    const auto put = [&out](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            out.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(static_cast<std::uint64_t>(rom.size), 8);
    put(rom.device, 8);
    put(rom.inode, 8);
    put(ranges.size(), 4);
    for (const RangeBytes& range : ranges) {
        put(static_cast<std::uint64_t>(range.offset), 4);
        put(range.before.size(), 1);
        for (std::size_t i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(i < range.before.size() ? range.before[i] : 0));
    }
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : out) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001B3u;
    }
    put(hash, 8);
    return out;
}

} // namespace VornicTest
