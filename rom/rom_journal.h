// The rollback journal that lets a change to the ROM survive a crash or a power loss.
//
// Notes on the design of the journal. The rules below are numbered; the code that keeps one
// names it.
//
//  J1. Before the first byte of a change moves, the writer stores beside the ROM, under
//      PATH-journal, what identifies the ROM and, for each range the change writes, its
//      offset, its length, the bytes it holds before the change (old) and the bytes the
//      change puts there (new), with a checksum; it syncs the journal and its folder. Only
//      then does the ROM change. Once the ROM is synced, the journal goes.
//  J2. So a whole journal found later means an interrupted change. Every byte of its ranges
//      then holds its old byte or a new byte some range of the change writes there: those
//      are the only states the change can leave. Then, and only then, the old bytes go back.
//      Any other content means the ROM changed after the interrupted change (a restored
//      copy, another program's write): nothing is written and the change is refused.
//  J3. A journal is torn, cut short while it was written and before any byte of the ROM
//      moved, when it is empty, holds zero bytes only (a file system that keeps a new
//      file's size before its data), is a prefix of a journal's header, or is a journal
//      whose declared length is not all there or whose checksum fails. A torn journal is
//      deleted. Anything else that is not a whole journal of this ROM is foreign: it is left
//      alone and every change is refused until the user decides (`vornic-patch recover`).
//  J4. A journal is trusted only when it is a regular file, not a symbolic link, owned by
//      the user who runs the program or by the ROM's owner, and writable by its owner
//      alone. The writer creates it so (mode 0600), whatever the umask.
//  J5. Ranges that overlap must agree on their old bytes (all were read before the change);
//      a journal whose ranges disagree is foreign.
//  J6. The largest journal comes from the ROM's size (largestJournalFor): the writer refuses
//      a change whose journal would be larger, and the reader calls a larger file foreign,
//      so that every journal the writer makes is read back.
//
// Layout, integers little-endian: "VORNICJ2", the journal's whole length (8 bytes), the
// ROM's size (8), device (8) and inode (8), the number of ranges (8), then per range its
// offset (8), its length (8), its old bytes and its new bytes, and last a 64-bit FNV-1a
// checksum of everything before it.
//
// The format before this one, "VORNICJ1", held only old bytes, 1 to 4 per entry, so rule J2
// cannot be checked for it: a change refuses it, and `vornic-patch recover` puts it back on
// the user's word with the checks it had (the same ROM, the same size, bytes read back).
#pragma once

#include "rom/range_overlaps.h"
#include "rom/rom_io.h"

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
    int version = 2; // 1: the earlier format, without new bytes
    RomIdentity rom;
    std::vector<JournalRange> ranges;
    std::vector<std::uint8_t> oldBytes; // every range's old bytes, one range after another
    std::vector<std::uint8_t> newBytes; // their new bytes likewise; empty in version 1

    void add(std::int64_t offset, std::span<const std::uint8_t> before,
             std::span<const std::uint8_t> after);
    std::span<const std::uint8_t> oldOf(const JournalRange& range) const;
    std::span<const std::uint8_t> newOf(const JournalRange& range) const;
    std::vector<RangeExtent> extents() const;
};

// "file.bin-journal" for "file.bin".
std::string journalPathFor(const std::string& romPath);

// Rule J6: no journal of a change to a ROM of this size is larger.
std::int64_t largestJournalFor(std::int64_t romSize);

// The size encodeJournal gives, without making it.
std::int64_t encodedSizeOf(const Journal& journal);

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
};

// What the bytes of a regular file under the journal's name are (rules J3, J5, J6).
JournalFile decodeJournal(std::span<const std::uint8_t> bytes, std::int64_t largest);

// Looks at what stands under path (rules J3 to J6), for the ROM whose status is given.
JournalFile readJournal(RomIo& io, const std::string& path, const RomFileStatus& rom);

// Creates the journal with mode 0600, writes it whole and, with sync, flushes it and its
// directory. 0, or the errno of the step that failed; a journal that failed part-way is
// removed again. EEXIST: something took the name since it was looked at.
int writeJournal(RomIo& io, const std::string& path, const Journal& journal, bool sync);

} // namespace VornicEditor
