// The rollback journal that lets a change to the ROM survive a crash or a power loss.
//
// Notes on the design of the journal. The rules below are numbered; the code that keeps one
// names it.
//
//  J1. Before the first byte of a change moves, the writer stores beside the ROM, under
//      PATH-journal, what identifies the ROM (its size, device and inode, and a CRC-32 of
//      all its bytes as they are before the change) and, for each range the change writes,
//      its offset, its length, the bytes it holds before the change (old) and the bytes the
//      change puts there (new), with a checksum; it syncs the journal and its folder. Only
//      then does the ROM change. Once the ROM is synced, the journal's name goes, and then
//      its first bytes are overwritten with zeros, so that no other name the file may have
//      been given (a hard link) can bring it back whole (rule J3 makes it torn).
//  J2. So a whole journal found later means an interrupted change. Every byte of its ranges
//      then holds its old byte or a new byte some range of the change writes there: those
//      are the only states the change can leave.
//      - When every range holds what the change left there (its new bytes, the later write
//        winning where writes overlap), the change reached the file whole: it is kept, the
//        ROM is synced and the journal goes. Nothing is put back.
//      - Otherwise the old bytes go back, but only when the ROM, with the journal's old bytes
//        in its ranges, has the CRC-32 the journal holds: a copy restored under a reused
//        inode, or a ROM changed outside the ranges, is not the file the change began on.
//      Any other content means the ROM changed after the interrupted change (a restored
//      copy, another program's write): nothing is written and the change is refused.
//  J3. A journal is torn, cut short while it was written and before any byte of the ROM
//      moved, when it is empty, begins with 512 zero bytes (or holds zeros only: a file
//      system that keeps a new file's size before its data, or a lost first sector), is a
//      prefix of a journal's header, or is a journal whose declared length is not all
//      there or whose checksum fails. The journal is synced whole before the ROM moves, so
//      none of these can stand for a half-made change. A torn journal is deleted. Anything
//      else that is not a whole journal of this ROM is foreign: it is left alone and every
//      change is refused until the user decides (`vornic-patch recover`). A file longer
//      than its declared length, or larger than any journal (J6), is foreign.
//  J4. A journal is trusted only when it is a regular file, not a symbolic link, with one
//      name only (no hard link), owned by the user who runs the program or by the ROM's
//      owner, and writable by its owner alone. The writer creates it so (mode 0600),
//      whatever the umask.
//  J5. Ranges that overlap must agree on their old bytes (all were read before the change);
//      a journal whose ranges disagree is foreign. A range is never empty.
//      The writer journals writes that overlap or lie close as one range: the bytes between
//      them are in it with old and new bytes alike, as the change writes them back as they
//      were.
//  J6. The largest journal comes from the ROM's size (largestJournalFor): the writer refuses
//      a change whose journal would be larger, and the reader calls a larger file foreign
//      without reading it, so that every journal the writer makes is read back. The reader
//      streams the file: it holds the journal's ranges, never the file's bytes besides.
//  J7. A ROM is known by its bytes, not by where it lies: a journal carried with its ROM to
//      another folder, drive or machine (another device and inode) is judged under rule J2
//      as at home, when the ROM has the size the journal holds, with one more condition: a
//      change found landed is kept only when the CRC-32 also holds. A journal of a format
//      without the CRC-32 (below) still needs the same device and inode.
//
// Layout, integers little-endian: "VORNICJ4", the journal's whole length (8 bytes), the
// ROM's size (8), device (8) and inode (8), the CRC-32 (zlib's) of the ROM before the change
// (4), the number of ranges (8), then per range its offset (8), its length (8), its old bytes
// and its new bytes, and last the CRC-32 (zlib's) of everything before it, in 8 bytes.
//
// "VORNICJ3", the format before, is the same with a 64-bit FNV-1a checksum at its end; that
// hash takes a multiply per byte, one after the other, and held a large change up longer
// than its writes. Such a journal is still read, and judged as today's.
//
// "VORNICJ2", older, is "VORNICJ3" without the ROM's CRC-32. Such a journal, left by an
// earlier version, is still read: it is kept when complete and put back under rule J2
// without the CRC-32, which it never had.
//
// "VORNICJ1", older still, held only old bytes, 1 to 4 per entry, so rule J2 cannot be
// checked for it: a change refuses it, and `vornic-patch recover` puts it back on the user's
// word with the checks it had (the same ROM, the same size, bytes read back).
#pragma once

#include "rom/file_io.h"
#include "rom/range_overlaps.h"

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

struct JournalRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::size_t at = 0; // where its bytes start in Journal::oldBytes and Journal::newBytes

    RangeExtent extent() const { return {offset, length}; }
};

struct Journal {
    // 4 today; 3: the format before, its own checksum FNV-1a; 2: without romChecksum as well;
    // 1: the earliest, without new bytes
    int version = 4;
    RomIdentity rom;
    std::uint32_t romChecksum = 0; // CRC-32 of the whole ROM before the change (version 3)
    std::vector<JournalRange> ranges;
    std::vector<std::uint8_t> oldBytes; // every range's old bytes, one range after another
    std::vector<std::uint8_t> newBytes; // their new bytes likewise; empty in version 1
    // Or, for a journal the writer makes of a caller that holds the whole ROM before the
    // change and its bytes after it (a BPS or UPS patch's result), views of those instead of
    // copies: a range's old bytes are oldImage's at its offset, and its new bytes newImage's,
    // which holds the ROM from newImageAt on. Its ranges' `at` is then their offset. The
    // caller keeps both for as long as the journal.
    std::span<const std::uint8_t> oldImage;
    std::span<const std::uint8_t> newImage;
    std::int64_t newImageAt = 0;

    void add(std::int64_t offset, std::span<const std::uint8_t> before,
             std::span<const std::uint8_t> after);
    std::span<const std::uint8_t> oldOf(const JournalRange& range) const;
    std::span<const std::uint8_t> newOf(const JournalRange& range) const;
    // The old bytes of every range together: as many as their new bytes.
    std::size_t byteCount() const;
    std::vector<RangeExtent> extents() const;
};

// One write of a journal as it is shown to the user (`vornic-patch recover`, the editor's
// notice): "0x3FBA14  old 2C 01  new C8 00", or for a range longer than 8 bytes its length.
std::string journalWriteLine(const Journal& journal, const JournalRange& range);

// "file.bin-journal" for "file.bin".
std::string journalPathFor(const std::string& romPath);

// Rule J6: no journal of a change to a ROM of this size is larger.
std::int64_t largestJournalFor(std::int64_t romSize);

// The size encodeJournal gives, without making it.
std::int64_t encodedSizeOf(const Journal& journal);

// Rule J6 asked before a change is planned in full: whether the journal of rangeCount ranges
// holding byteCount bytes in all is no larger than any journal of a ROM of romSize bytes may be.
bool journalFits(std::uint64_t rangeCount, std::uint64_t byteCount, std::int64_t romSize);

std::vector<std::uint8_t> encodeJournal(const Journal& journal);

// Why a file under the journal's name is not trusted.
enum class JournalTrouble {
    None,
    NotOurFormat,      // not a journal of this program at all
    SymbolicLink,      // a symbolic link, wherever it points
    NotRegularFile,    // a folder, a FIFO, a device
    OtherOwner,        // owned by neither the user nor the ROM's owner
    WritableByOthers,  // others than its owner may write it
    TooLarge,          // larger than any journal of this ROM can be (rule J6)
    HardLinked,        // the file has another name as well (rule J4)
    SelfContradictory, // overlapping ranges disagree on their old bytes (rule J5)
    OtherRom,          // a journal of another file, or of this one at another size
};

enum class JournalKind {
    None,       // nothing under the name
    Whole,      // a whole journal, in journal
    Torn,       // rule J3: cut short before the ROM changed
    Foreign,    // trouble says why
    Unreadable, // it exists but could not be read: systemError says why
};

struct JournalFile {
    JournalKind kind = JournalKind::None;
    JournalTrouble trouble = JournalTrouble::None;
    int systemError = 0;
    std::uint32_t owner = 0; // for OtherOwner and WritableByOthers
    std::optional<Journal> journal;
    RomIdentity file;      // the journal file's own size, device and inode, once opened
    bool usersOwn = false; // a regular file of the user who runs the program
};

// What the bytes of a regular file under the journal's name are (rules J3, J5, J6).
JournalFile decodeJournal(std::span<const std::uint8_t> bytes, std::int64_t largest);

// Looks at what stands under path (rules J3 to J6), for the ROM whose status is given.
JournalFile readJournal(FileIo& io, const std::string& path, const RomFileStatus& rom);

// Creates the journal with mode 0600, writes it whole and, with sync, flushes it and its
// directory. 0, or the errno of the step that failed; a journal that failed part-way is
// removed again. EEXIST: something took the name since it was looked at. On success the
// journal stays open for writing in fd, for retireJournal.
int writeJournal(FileIo& io, const std::string& path, const Journal& journal, bool sync, int& fd);

// Rule J1's end: removes the name, then overwrites the first bytes of the file open in fd
// with zeros, so that another name of it holds only a torn journal. fd may be -1 (nothing to
// overwrite) and is closed. Where the system removes no open file (Windows), the name goes
// once fd is closed, and nothing is overwritten. False, with errno set, when the name is
// still there.
bool retireJournal(FileIo& io, const std::string& path, int fd, bool syncFolder);

// Opens the journal found under path for writing, for retireJournal, when it is still the
// file found (the same device and inode); -1 otherwise.
int reopenFoundJournal(FileIo& io, const std::string& path, const RomIdentity& found);

} // namespace VornicEditor
