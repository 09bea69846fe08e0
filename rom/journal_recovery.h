// What a change, a dry run, `vornic-patch show` and the window make of a journal found
// beside the ROM (rules J2 to J7 of rom_journal.h), and putting its old bytes back.
#pragma once

#include "rom/rom_journal.h"
#include "rom/rom_writer.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace VornicEditor
{

enum class JournalVerdict {
    None,    // nothing under the name
    Delete,  // torn: nothing to put back, the journal goes
    PutBack, // whole, of this ROM, and the ROM as the interrupted change can leave it
    Keep,    // whole, of this ROM, and every range holds what the change left: it landed
    Refuse,  // the change must not go on; refusal says why
};

struct JournalJudgement {
    JournalVerdict verdict = JournalVerdict::None;
    // ForeignJournal, RecoveryFailed (unreadable), RomChangedSince or EarlierJournal.
    RomError refusal = RomError::None;
    JournalTrouble trouble = JournalTrouble::None;
    int systemError = 0;
    std::uint32_t owner = 0;
    std::optional<Journal> journal;           // PutBack, Keep, and the refusals of a whole journal
    RomIdentity file;                         // the journal file's device and inode, once opened
    bool checksumDiffers = false;             // RomChangedSince: the ROM's CRC-32, not its ranges
    JournalUnread unread = JournalUnread::No; // RecoveryFailed: what could not be read
};

// Reads the journal and, for a whole one of this ROM, the ROM's bytes through fd, which may
// be open for reading only. A journal of the earlier format is put back only when
// acceptEarlierFormat says the user asked for it.
JournalJudgement judgeJournal(FileIo& io, int fd, const RomFileStatus& rom,
                              const std::string& journalPath, bool acceptEarlierFormat);

// The CRC-32 of the first size bytes of the file open in fd, or, with journal given, of those
// bytes with the journal's old bytes in its ranges: what the file held before the change. One
// pass, a piece at a time. False, with errno set, when the file cannot be read.
bool romChecksum(FileIo& io, int fd, std::int64_t size, const Journal* journal,
                 std::uint32_t& checksum);

// Writes the old bytes of the journal's first rangeCount ranges back, syncs them and reads
// them back: true only when the file holds every one of them again. Overlapping ranges agree
// on their old bytes (rule J5), so the order they go back in does not matter. progress, when
// given, is told the ranges written back.
bool putBack(FileIo& io, int fd, const Journal& journal, std::size_t rangeCount, bool sync,
             RomProgress* progress = nullptr);

// How many bytes of the journal's ranges the file open in fd holds other than their old
// bytes: what would stay changed without a put-back. -1, with errno set, when it cannot be read.
std::int64_t bytesUnlikeOld(FileIo& io, int fd, const Journal& journal);

// Puts into bytes, which the file holds from offset on, the old bytes of the journal's
// ranges that cover them: what the file holds once the journal is put back.
void applyOldBytes(const Journal& journal, std::int64_t offset, std::span<std::uint8_t> bytes);

} // namespace VornicEditor
