// Writing into the ROM image, the one file the editor changes.
//
// writeRom carries out an ordered list of writes as one change: it checks every write before
// the first byte moves (the file exists, is a regular file, opens for writing and is large
// enough), keeps the bytes it overwrites, and when a write or the sync fails part-way, puts
// those bytes back and reads them back before it says so. The image is never created,
// truncated or grown. Later writes see earlier ones, so two writes at one offset leave the
// second's bytes.
//
// Around the writes: an exclusive advisory lock on the image keeps a second writer out
// (rom_lock.h), and a rollback journal beside it (rom_journal.h) lets the next change undo
// one that a crash or a power loss cut short. Every change first deals with a journal left
// behind.
//
// writeRomBytes is the same for ranges of any length, as an IPS patch's records come; writes
// that lie close (a few dozen bytes apart) are read, journaled and written as one span, with
// one call each, the bytes between them carried as they are. writeRom is the catalogue's
// form, 1 to 4 bytes of a value per write.
//
// recoverRom and discardJournal deal with a journal on the user's word (`vornic-patch
// recover`); lookAtJournal says what the next change would make of one, changing nothing.
//
// Write_Bytes is the plain form for one write into file.bin, for a caller that needs no more
// than a number back: 0 when the bytes are on the disk, a RomError code otherwise.
#pragma once

#include "rom/file_io.h"
#include "rom/indexed_iterator.h"
#include "rom/rom_journal.h"
#include "rom/rom_progress.h"
#include "text/printable_name.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VornicEditor
{

// The ROM image, resolved against the working directory at each change.
inline constexpr const char* kRomFileName = "file.bin";

// One write: the low-order byteCount bytes of value, least significant first, at offset.
struct RomWrite {
    std::int32_t value = 0;
    std::int32_t byteCount = 1;
    std::int32_t offset = 0;
};

// One write of any length: bytes at offset. The bytes are the caller's, and must outlive
// the call.
struct RomBytes {
    std::int32_t offset = 0;
    std::span<const std::uint8_t> bytes;
};

// The writes of a change as the writer takes them: a view of a list of the caller's that hands
// out its writes one at a time, so that writes held in another form (an IPS patch's records,
// read from the patch) go to the writer as they are, not copied into RomBytes first. A span
// of RomBytes is one such list.
class RomBytesList final
{
public:
    using WriteAt = RomBytes (*)(const void* list, std::size_t index);

    RomBytesList() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a span is the usual list
    RomBytesList(std::span<const RomBytes> writes)
        : list_(writes.data()), size_(writes.size()), at_(&spanWriteAt)
    {
    }
    // NOLINTNEXTLINE(google-explicit-constructor)
    RomBytesList(const std::vector<RomBytes>& writes) : RomBytesList(std::span(writes)) {}
    // size writes of list, the one at index as at gives it; list must outlive the view.
    RomBytesList(const void* list, std::size_t size, WriteAt at) : list_(list), size_(size), at_(at)
    {
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    RomBytes operator[](std::size_t index) const { return at_(list_, index); }

    using Iterator = IndexedIterator<RomBytesList, RomBytes>;
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size_}; }

private:
    static RomBytes spanWriteAt(const void* list, std::size_t index)
    {
        return static_cast<const RomBytes*>(list)[index];
    }

    const void* list_ = nullptr;
    std::size_t size_ = 0;
    WriteAt at_ = &spanWriteAt;
};

enum class RomError : int {
    None = 0,
    BadByteCount,      // a write asks for fewer than 1 or more than 4 bytes
    NegativeOffset,    // a write starts before the beginning of the file
    CannotOpen,        // the file is missing, or the system refused to open it for writing
    NotRegularFile,    // the name stands for something other than a plain file
    StatusFailed,      // the file's size could not be learnt
    TooSmall,          // a write would reach the end of the file or beyond it
    ReadFailed,        // the bytes about to be overwritten could not be read
    WriteFailed,       // a write failed or stopped short
    SyncFailed,        // the written bytes could not be flushed to the disk
    CloseFailed,       // closing the file reported an error
    Busy,              // another program held the file's lock for as long as the writer waited
    ForeignJournal,    // the journal beside the file is not this file's, or not a journal at all
    RecoveryFailed,    // an interrupted change's journal could not be read or its bytes put back
    FileChanged,       // the file shrank, grew or was replaced by another program during the change
    JournalFailed,     // the journal of a landed change could not be deleted, so it was taken back
    Unexpected,        // a write's range no longer holds the bytes the change expects
    FoundJournalStays, // an interrupted change's journal was dealt with but cannot be deleted
    RomChangedSince,   // the file changed after the interrupted change its journal is of
    EarlierJournal,    // a journal of the earlier format waits: only recover puts it back
    ChangeTooLarge,    // the change overwrites its own bytes so often that no journal holds it
    ChecksumFailed,    // the whole file could not be read for the CRC-32 its journal keeps
    LeavesHalfChanged, // recover --discard of a journal that can still be put back, not asked to
};

// What the writer found of a journal left behind by an earlier change.
enum class JournalFound {
    None,
    Recovered,   // its old bytes were put back before this change
    TornDeleted, // it was cut short before the file changed, and was deleted
    Waiting,     // dry run: the next change will put its old bytes back
    WaitingTorn, // dry run: the next change will delete it
    Discarded,   // recover --discard deleted it without putting anything back
    Kept,        // its change had landed whole: kept, and the journal deleted
    WaitingKept, // dry run: its change landed whole, and the next change deletes it
};

// Why a journal found could not be judged.
enum class JournalUnread {
    No,
    Journal, // the journal itself could not be opened or read: it was never judged
    Rom,     // the ROM's bytes that judge it could not be read
};

// One byte range as it was before and after a change.
struct RomChange {
    std::int32_t offset = 0;
    std::int32_t byteCount = 0;
    std::array<std::uint8_t, 4> before{};
    std::array<std::uint8_t, 4> after{};
};

// The same for a write of any length: a view of its bytes in the RomRangeChanges it is read
// from, valid while that holds them.
struct RomRangeChange {
    std::int32_t offset = 0;
    std::span<const std::uint8_t> before;
    std::span<const std::uint8_t> after;
};

// Every write of a change as it was before and after, in order. Their bytes are held once,
// in one buffer for the bytes before and one for those after, and each write is its offset,
// its length and where its bytes start: a change of a million one-byte writes holds a few
// megabytes, not a million pairs of blocks.
class RomRangeChanges final
{
public:
    void reserve(std::size_t writes, std::size_t bytes);
    // Appends a write; before and after have the same length, and are copied.
    void add(std::int32_t offset, std::span<const std::uint8_t> before,
             std::span<const std::uint8_t> after);

    // Instead of copies, views of the whole file before the change and of the bytes after it
    // (afterFrom on), held by the caller for as long as this: for writes that do not overlap,
    // each write's bytes are then found at its offset in both. Before any add.
    void borrow(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                std::int64_t afterFrom);
    // Appends a write of length bytes at offset, after borrow.
    void addBorrowed(std::int32_t offset, std::size_t length);

    std::size_t size() const { return ranges_.size(); }
    bool empty() const { return ranges_.empty(); }
    RomRangeChange operator[](std::size_t index) const;

    using Iterator = IndexedIterator<RomRangeChanges, RomRangeChange>;
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, ranges_.size()}; }

private:
    struct Range {
        std::int32_t offset = 0;
        std::uint32_t length = 0;
        std::size_t at = 0; // in before_ and after_
    };
    std::vector<Range> ranges_;
    std::vector<std::uint8_t> before_;
    std::vector<std::uint8_t> after_;
    // borrow: a write's bytes before at `at` and after at `at - afterFrom_`.
    std::span<const std::uint8_t> borrowedBefore_;
    std::span<const std::uint8_t> borrowedAfter_;
    std::int64_t afterFrom_ = 0;
};

struct RomReport {
    RomError error = RomError::None;
    int systemError = 0;           // errno of the failing call, 0 when the writer itself refused
    std::size_t failedWrite = 0;   // index of the write the error belongs to
    std::int32_t failedOffset = 0; // where that write starts
    std::size_t writeCount = 0;    // how many writes the change had
    bool touchedFile = false;      // some byte was written before the failure
    bool restored = true;          // every byte written before the failure was put back
    std::int64_t fileSize = 0;     // size of the image, once known
    std::int64_t neededSize = 0;   // smallest size the change fits in, for TooSmall
    std::string path;
    std::vector<RomChange> changes; // writeRom: every write's bytes, in order (those read)
    // writeRomBytes: the same; views of the caller's romAsRead and romAsChanged when it handed
    // both over, valid while it holds them.
    RomRangeChanges rangeChanges;

    std::string journalPath;
    JournalFound journal = JournalFound::None;
    std::size_t journalWrites = 0;                        // how many writes the journal found had
    JournalTrouble journalTrouble = JournalTrouble::None; // ForeignJournal: why
    std::uint32_t journalOwner = 0;     // for a journal of the wrong owner or mode
    std::optional<Journal> journalHeld; // discardJournal: what the deleted journal held
    std::int64_t journalFileSize = 0;   // discardJournal: the size of what it deleted
    // discardJournal of a journal that could still be put back: how many bytes of the file
    // hold the interrupted change's new bytes rather than their old ones.
    std::int64_t halfChangedBytes = 0;
    bool journalKept = false;    // this change's journal stays for the next change to recover
    bool journalEarlier = false; // the journal found is of the earliest format (rom_journal.h)
    JournalUnread journalUnread = JournalUnread::No; // RecoveryFailed before any put-back
    bool journalChecksumDiffers = false;             // RomChangedSince: told by the ROM's CRC-32
    int unprotectedError = 0; // errno when no journal could be made: crash protection off
    int unlockedError = 0;    // errno when the file could not be locked at all
    // Dry run: why a real change would be refused, with the errno where there is one.
    RomError wouldFail = RomError::None;
    int wouldFailSystemError = 0;
    int wouldBeUnprotectedError = 0; // dry run: why a real change could make no journal

    bool ok() const { return error == RomError::None; }
    // A message for the user: the file, what went wrong, and what became of the file,
    // followed by the notices.
    std::string message() const;
    // What the user should hear even when the change went through, one sentence each: a
    // journal found or waiting, protection that was off, a dry run that a real change fails.
    std::vector<std::string> notices() const;
    // What recoverRom or discardJournal did with the journal, in the sentence `recover` ends
    // with, naming the ROM as the user gave it (shownPath) and the journal beside it; empty for
    // a journal that only a dry run finds waiting.
    std::string recoverOutcome(const std::string& shownPath) const;
    // The notices as one text, a line each, as a window shows them.
    std::string noticeText() const;
    // Why a journal found beside the file stops a change: for the error and for a dry run's
    // wouldFail alike.
    std::string journalRefusal(RomError refusal, int reason) const;
    // Why the file under the journal's name is not trusted, as in "PATH-journal ...".
    std::string journalTroubleText() const;
};

struct RomWriteOptions {
    std::string path = kRomFileName;
    // Flush to the disk before reporting success. Only the benchmark turns this off.
    bool sync = true;
    // Check everything and read the old bytes, but write nothing. The file is opened for
    // reading only, so a read-only image can be looked at; notices() says whether a real
    // change would be refused.
    bool dryRun = false;
    // Keep a rollback journal. Only the benchmark turns this off, to show what it costs.
    bool journal = true;
    // Keep the ROM's CRC-32 in the journal (rule J2). Only the benchmark turns this off, to
    // show what it costs: the journal is then of the format before, which is still read.
    bool romChecksum = true;
    // Flush the folder once the journal is deleted. Not needed (rule J2 keeps a landed change
    // whose journal a power loss brings back); the benchmark turns it on to weigh it.
    bool syncJournalRemoval = false;
    int lockWaitMilliseconds = 2000;
    FileIo* io = nullptr; // nullptr: the system's
    // Put back a journal of the earlier format too (rom_journal.h). Only recoverRom does.
    bool acceptEarlierJournal = false;
    // The whole file as the caller read it just before the change, and its CRC-32, which the
    // caller took anyway (a BPS patch checks its source by it): the journal keeps that CRC-32
    // (rule J2) instead of the file being read once more for it, when the file has that size
    // and every byte the change overwrites or carries is found as romAsRead has it. Otherwise
    // the file is read for its CRC-32 as without them.
    std::span<const std::uint8_t> romAsRead{};
    std::optional<std::uint32_t> romAsReadChecksum{};
    // With romAsRead: the file as the change leaves it, from the offset romAsChangedAt on (a
    // BPS or UPS patch's result, beneath a copier header after it), in which every write's
    // bytes lie where the file will hold them. When the writes do not overlap and the file,
    // read under the lock, holds romAsRead in every span, the journal and the report hold views
    // of these two instead of copies of the bytes: both must outlive the report. Otherwise the
    // bytes are read and copied as without them.
    std::span<const std::uint8_t> romAsChanged{};
    std::int64_t romAsChangedAt = 0;
    // discardJournal: delete a journal even when its change could still be put back, which
    // leaves the file half changed. Without it such a journal stays (LeavesHalfChanged).
    bool leaveHalfChanged = false;
    // When not empty, one entry per write: the bytes that write's range must hold before the
    // change (the first byteCount of each are compared). Any mismatch refuses the whole change
    // before a byte moves, with RomError::Unexpected and failedWrite/failedOffset set.
    std::vector<std::array<std::uint8_t, 4>> expectedBefore{};
    // Told how far the reads, the writes and a put-back have come, and finished() before the
    // writer hands back its report; nullptr: no one asks.
    RomProgress* progress = nullptr;
};

// Why a change or a read of the file was refused before its first byte: a bad range, a file
// that cannot be opened or looked at, one that is no regular file or is too small. action is
// "write" or "read". Empty for any error that comes later.
std::string refusalText(RomError error, std::string_view action, const std::string& path,
                        int systemError, std::int64_t fileSize, std::int64_t neededSize);

// The bytes of one write, least significant first; only the first byteCount are meaningful.
std::array<std::uint8_t, 4> bytesOf(const RomWrite& write);

RomReport writeRom(std::span<const RomWrite> writes, const RomWriteOptions& options = {});
RomReport writeRomBytes(RomBytesList writes, const RomWriteOptions& options = {});

// Deals with a journal waiting beside the ROM now, as the next change would, and with one of
// the earlier format too: journal says what became of it (None when there was none).
RomReport recoverRom(const RomWriteOptions& options = {});

// Deletes a journal of this program's, whole or torn, without putting anything back; its
// contents go to journalHeld. Anything else under the name is refused as foreign.
RomReport discardJournal(const RomWriteOptions& options = {});

// What the next change would make of a journal beside the ROM, with read access only:
// journal (Waiting, WaitingTorn or None) and wouldFail; notices() words it.
RomReport lookAtJournal(const std::string& path = kRomFileName, FileIo* io = nullptr);

// The command that deals with a journal of the ROM at path: "vornic-patch recover", with
// --rom PATH when the ROM is not file.bin, and --discard when asked.
std::string recoverCommand(const std::string& path, bool discard = false);

// 0 when the bytes are in file.bin and on the disk, else the RomError as an int; report, when
// given, receives the details for a message.
int Write_Bytes(std::int32_t Bytes_To_write, std::int32_t N_Bytes, std::int32_t location,
                RomReport* report = nullptr);

} // namespace VornicEditor
