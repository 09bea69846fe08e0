#include "rom/rom_journal.h"

#include "checksum/checksums.h"
#include "rom/rom_transfer.h"
#include "text/display_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace VornicEditor
{
namespace
{

constexpr char kMagic[8] = {'V', 'O', 'R', 'N', 'I', 'C', 'J', '4'};
constexpr char kFnvMagic[8] = {'V', 'O', 'R', 'N', 'I', 'C', 'J', '3'};
constexpr char kFormerMagic[8] = {'V', 'O', 'R', 'N', 'I', 'C', 'J', '2'};
constexpr char kEarlierMagic[8] = {'V', 'O', 'R', 'N', 'I', 'C', 'J', '1'};
// Magic, length, ROM size, device, inode, range count; version 3 adds the ROM's CRC-32.
constexpr std::size_t kFormerHeaderSize = sizeof kMagic + 8 + 8 + 8 + 8 + 8;
constexpr std::size_t kRomChecksumSize = 4;
constexpr std::size_t kHeaderSize = kFormerHeaderSize + kRomChecksumSize;
constexpr std::size_t kRangeHeaderSize = 8 + 8;
constexpr std::size_t kChecksumSize = 8;
// The earlier format: magic, ROM size, device, inode, a 4-byte count; entries of a 4-byte
// offset, a byte count and four bytes.
constexpr std::size_t kEarlierHeaderSize = sizeof kMagic + 8 + 8 + 8 + 4;
constexpr std::size_t kEarlierEntrySize = 4 + 1 + 4;
// Only the owner may write a journal it trusts (rule J4).
constexpr std::uint32_t kWritableByOthers = 0022;
constexpr int kJournalPermissions = 0600;
// Rule J3: a journal whose first sector is lost begins with this many zero bytes; retiring
// a journal writes as many.
constexpr std::size_t kFirstSector = 512;
// Journals are read and written in pieces of this size.
constexpr std::size_t kPiece = std::size_t{64} * 1024;

constexpr std::uint64_t kFnvStart = 0xCBF29CE484222325u;

std::uint64_t checksumOf(std::span<const std::uint8_t> bytes, std::uint64_t hash = kFnvStart)
{
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001B3u;
    }
    return hash;
}

// A journal's own checksum as its version has it: the CRC-32 from version 4 on, FNV-1a
// before, a piece at a time from checksumStart(version).
std::uint64_t checksumStart(int version)
{
    return version >= 4 ? 0 : kFnvStart;
}

std::uint64_t checksumOf(std::span<const std::uint8_t> bytes, std::uint64_t hash, int version)
{
    if (version >= 4)
        return crc32Of(bytes, static_cast<std::uint32_t>(hash));
    return checksumOf(bytes, hash);
}

std::size_t headerSizeOf(int version)
{
    return version >= 3 ? kHeaderSize : kFormerHeaderSize;
}

void put(std::vector<std::uint8_t>& out, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t take(std::span<const std::uint8_t> bytes, std::size_t& at, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= std::uint64_t{bytes[at++]} << (8 * i);
    return value;
}

JournalFile fileOfKind(JournalKind kind)
{
    JournalFile file;
    file.kind = kind;
    return file;
}

JournalFile torn()
{
    return fileOfKind(JournalKind::Torn);
}

JournalFile foreign(JournalTrouble trouble, std::uint32_t owner = 0)
{
    JournalFile file = fileOfKind(JournalKind::Foreign);
    file.trouble = trouble;
    file.owner = owner;
    return file;
}

JournalFile unreadable(int reason)
{
    JournalFile file = fileOfKind(JournalKind::Unreadable);
    file.systemError = reason;
    return file;
}

JournalFile whole(Journal journal)
{
    JournalFile file = fileOfKind(JournalKind::Whole);
    file.journal = std::move(journal);
    return file;
}

bool startsWith(std::span<const std::uint8_t> bytes, const char (&magic)[8])
{
    const std::size_t n = std::min(bytes.size(), sizeof magic);
    return std::memcmp(bytes.data(), magic, n) == 0;
}

bool checksumHolds(std::span<const std::uint8_t> bytes)
{
    std::size_t at = bytes.size() - kChecksumSize;
    return take(bytes, at, 8) == checksumOf(bytes.first(bytes.size() - kChecksumSize));
}

// Rule J5, in one pass over each cluster of overlapping ranges.
bool agreesWithItself(const Journal& journal)
{
    const std::vector<RangeExtent> extents = journal.extents();
    const RangeClusters plan = clustersOf(extents);
    std::vector<std::uint8_t> bytes;
    std::vector<bool> seen;
    for (const RangeCluster& cluster : plan.clusters) {
        if (cluster.count < 2)
            continue;
        bytes.assign(static_cast<std::size_t>(cluster.end - cluster.start), 0);
        seen.assign(bytes.size(), false);
        for (const std::size_t index : plan.membersOf(cluster)) {
            const JournalRange& range = journal.ranges[index];
            const std::span<const std::uint8_t> old = journal.oldOf(range);
            const auto base = static_cast<std::size_t>(range.offset - cluster.start);
            for (std::size_t i = 0; i < old.size(); ++i) {
                if (seen[base + i] && bytes[base + i] != old[i])
                    return false;
                seen[base + i] = true;
                bytes[base + i] = old[i];
            }
        }
    }
    return true;
}

JournalFile decodeEarlierFormat(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kEarlierHeaderSize + kChecksumSize || !checksumHolds(bytes))
        return torn();
    Journal journal;
    journal.version = 1;
    std::size_t at = sizeof kMagic;
    journal.rom.size = static_cast<std::int64_t>(take(bytes, at, 8));
    journal.rom.device = take(bytes, at, 8);
    journal.rom.inode = take(bytes, at, 8);
    const std::uint64_t count = take(bytes, at, 4);
    const std::size_t body = bytes.size() - kEarlierHeaderSize - kChecksumSize;
    if (body % kEarlierEntrySize != 0 || count != body / kEarlierEntrySize)
        return foreign(JournalTrouble::NotOurFormat);
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto offset = static_cast<std::int32_t>(take(bytes, at, 4));
        const auto byteCount = static_cast<std::int32_t>(take(bytes, at, 1));
        if (offset < 0 || byteCount < 1 || byteCount > 4)
            return foreign(JournalTrouble::NotOurFormat);
        journal.add(offset, bytes.subspan(at, static_cast<std::size_t>(byteCount)), {});
        at += 4;
    }
    return whole(std::move(journal));
}

// Where a journal's bytes come from: count bytes at offset into buffer, false with errno set.
using ReadSource = std::function<bool(std::uint8_t*, std::size_t, std::int64_t)>;

// A journal's bytes in order, a piece at a time, hashed as they are taken.
class JournalStream
{
public:
    JournalStream(const ReadSource& source, std::int64_t size, int version)
        : source_(source), size_(size), version_(version), hash_(checksumStart(version))
    {
    }

    // False, with errno set, when the source failed.
    bool take(std::uint8_t* out, std::size_t count)
    {
        while (count > 0) {
            if (at_ == piece_.size() && !refill())
                return false;
            const std::size_t n = std::min(count, piece_.size() - at_);
            std::copy_n(piece_.data() + at_, n, out);
            hash_ = checksumOf(std::span(piece_).subspan(at_, n), hash_, version_);
            at_ += n;
            out += n;
            count -= n;
        }
        return true;
    }
    bool takeInteger(std::uint64_t& value, int size)
    {
        std::uint8_t bytes[8] = {};
        if (!take(bytes, static_cast<std::size_t>(size)))
            return false;
        std::size_t at = 0;
        value = VornicEditor::take(std::span(bytes), at, size);
        return true;
    }
    bool skip(std::uint64_t count)
    {
        std::uint8_t scrap[4096];
        while (count > 0) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scrap));
            if (!take(scrap, n))
                return false;
            count -= n;
        }
        return true;
    }
    std::uint64_t hash() const { return hash_; }
    std::int64_t taken() const { return offset_ - static_cast<std::int64_t>(piece_.size() - at_); }

private:
    bool refill()
    {
        const std::int64_t left = size_ - offset_;
        if (left <= 0) {
            errno = EIO;
            return false;
        }
        piece_.resize(static_cast<std::size_t>(std::min<std::int64_t>(left, kPiece)));
        if (!source_(piece_.data(), piece_.size(), offset_))
            return false;
        offset_ += static_cast<std::int64_t>(piece_.size());
        at_ = 0;
        return true;
    }

    const ReadSource& source_;
    std::int64_t size_;
    std::int64_t offset_ = 0;
    std::vector<std::uint8_t> piece_;
    std::size_t at_ = 0;
    int version_;
    std::uint64_t hash_;
};

// A journal of version 2, 3 or 4 whose declared length is the file's: its header, its ranges
// and its checksum, read once from start to end. A checksum that fails makes it torn before
// anything else is judged; only then does its structure decide.
// Too long: to be split as a change comes to cost only what it touches.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
JournalFile decodeStreamed(const ReadSource& source, std::int64_t size, int version)
{
    JournalStream in(source, size - std::int64_t(kChecksumSize), version);
    Journal journal;
    journal.version = version;
    std::uint64_t skipped = 0, romSize = 0, count = 0;
    if (!in.skip(sizeof kMagic) || !in.takeInteger(skipped, 8) || !in.takeInteger(romSize, 8) ||
        !in.takeInteger(journal.rom.device, 8) || !in.takeInteger(journal.rom.inode, 8))
        return unreadable(errno);
    journal.rom.size = static_cast<std::int64_t>(romSize);
    if (version >= 3) {
        std::uint64_t crc = 0;
        if (!in.takeInteger(crc, 4))
            return unreadable(errno);
        journal.romChecksum = static_cast<std::uint32_t>(crc);
    }
    if (!in.takeInteger(count, 8))
        return unreadable(errno);
    const auto end = static_cast<std::uint64_t>(size) - kChecksumSize;
    const auto left = [&] { return end - static_cast<std::uint64_t>(in.taken()); };
    // Each range takes at least its header and two bytes: a count beyond that is no journal.
    bool malformed = count > left() / (kRangeHeaderSize + 2);
    if (!malformed) {
        journal.ranges.reserve(static_cast<std::size_t>(count));
        const std::uint64_t byteCount = (left() - count * kRangeHeaderSize) / 2;
        journal.oldBytes.reserve(static_cast<std::size_t>(byteCount));
        journal.newBytes.reserve(static_cast<std::size_t>(byteCount));
    }
    for (std::uint64_t i = 0; i < count && !malformed; ++i) {
        std::uint64_t offset = 0, length = 0;
        if (left() < kRangeHeaderSize) {
            malformed = true;
            break;
        }
        if (!in.takeInteger(offset, 8) || !in.takeInteger(length, 8))
            return unreadable(errno);
        if (offset > INT32_MAX || length < 1 || length > left() / 2) {
            malformed = true;
            break;
        }
        const auto n = static_cast<std::size_t>(length);
        journal.ranges.push_back({static_cast<std::int64_t>(offset),
                                  static_cast<std::int64_t>(length), journal.oldBytes.size()});
        journal.oldBytes.resize(journal.oldBytes.size() + n);
        journal.newBytes.resize(journal.newBytes.size() + n);
        if (!in.take(journal.oldBytes.data() + journal.oldBytes.size() - n, n) ||
            !in.take(journal.newBytes.data() + journal.newBytes.size() - n, n))
            return unreadable(errno);
    }
    // Bytes between the last range and the checksum are no journal's either.
    malformed = malformed || left() != 0;
    if (malformed) {
        journal = {};
        if (!in.skip(left()))
            return unreadable(errno);
    }
    std::uint8_t stored[kChecksumSize];
    if (!source(stored, sizeof stored, size - std::int64_t(kChecksumSize)))
        return unreadable(errno);
    std::size_t at = 0;
    if (VornicEditor::take(std::span(stored), at, 8) != in.hash())
        return torn();
    if (malformed)
        return foreign(JournalTrouble::NotOurFormat);
    if (!agreesWithItself(journal))
        return foreign(JournalTrouble::SelfContradictory);
    return whole(std::move(journal));
}

// What the bytes under the journal's name are (rules J3, J5, J6), read through source; the
// file has size bytes, no more than largest.
JournalFile decodeFrom(const ReadSource& source, std::int64_t size, std::int64_t largest)
{
    // Rule J3: what a journal cut short while it was written can look like.
    std::vector<std::uint8_t> first(
        static_cast<std::size_t>(std::min<std::int64_t>(size, kFirstSector)));
    if (!source(first.data(), first.size(), 0))
        return unreadable(errno);
    if (std::all_of(first.begin(), first.end(), [](std::uint8_t b) { return b == 0; }))
        return torn();
    if (startsWith(first, kEarlierMagic) && first.size() >= sizeof kMagic) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (!source(bytes.data(), bytes.size(), 0))
            return unreadable(errno);
        return decodeEarlierFormat(bytes);
    }
    const int version = startsWith(first, kMagic)         ? 4
                        : startsWith(first, kFnvMagic)    ? 3
                        : startsWith(first, kFormerMagic) ? 2
                                                          : 0;
    if (version == 0)
        return foreign(JournalTrouble::NotOurFormat);
    // A prefix of "VORNICJ" fits every format; it is torn all the same.
    if (first.size() < headerSizeOf(version))
        return torn();

    std::size_t at = sizeof kMagic;
    const std::uint64_t declared = take(first, at, 8);
    if (declared > static_cast<std::uint64_t>(largest))
        return foreign(JournalTrouble::TooLarge);
    const auto length = static_cast<std::uint64_t>(size);
    if (declared < headerSizeOf(version) + kChecksumSize || length > declared)
        return foreign(JournalTrouble::NotOurFormat);
    if (length < declared)
        return torn();
    return decodeStreamed(source, size, version);
}

// The journal's bytes in order, a piece at a time, to a sink that takes (bytes, count) and
// returns false to stop; the checksum last. False when the sink stopped.
template <typename Sink> bool emitJournal(const Journal& journal, Sink&& sink)
{
    std::vector<std::uint8_t> piece;
    piece.reserve(kPiece + kRangeHeaderSize);
    std::uint64_t hash = checksumStart(journal.version);
    const auto flush = [&] {
        hash = checksumOf(piece, hash, journal.version);
        const bool ok = piece.empty() || sink(piece.data(), piece.size());
        piece.clear();
        return ok;
    };
    const auto append = [&](std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.size(), kPiece - std::min(kPiece, piece.size()));
            piece.insert(piece.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
            bytes = bytes.subspan(n);
            if (piece.size() >= kPiece && !flush())
                return false;
        }
        return true;
    };
    const char(&magic)[8] = journal.version >= 4   ? kMagic
                            : journal.version == 3 ? kFnvMagic
                                                   : kFormerMagic;
    piece.insert(piece.end(), std::begin(magic), std::end(magic));
    put(piece, static_cast<std::uint64_t>(encodedSizeOf(journal)), 8);
    put(piece, static_cast<std::uint64_t>(journal.rom.size), 8);
    put(piece, journal.rom.device, 8);
    put(piece, journal.rom.inode, 8);
    if (journal.version >= 3)
        put(piece, journal.romChecksum, 4);
    put(piece, journal.ranges.size(), 8);
    for (const JournalRange& range : journal.ranges) {
        put(piece, static_cast<std::uint64_t>(range.offset), 8);
        put(piece, static_cast<std::uint64_t>(range.length), 8);
        if (!append(journal.oldOf(range)) || !append(journal.newOf(range)))
            return false;
    }
    // The checksum goes out with the last piece: a small journal is one write.
    hash = checksumOf(piece, hash, journal.version);
    put(piece, hash, 8);
    return sink(piece.data(), piece.size());
}

} // namespace

// Rules J3 to J6 for the regular file open in fd.
JournalFile judgedFile(FileIo& io, int fd, const RomFileStatus& status, const RomFileStatus& rom);

RomIdentity identityOf(const RomFileStatus& status)
{
    return {status.size, status.device, status.inode};
}

void Journal::add(std::int64_t offset, std::span<const std::uint8_t> before,
                  std::span<const std::uint8_t> after)
{
    ranges.push_back({offset, static_cast<std::int64_t>(before.size()), oldBytes.size()});
    oldBytes.insert(oldBytes.end(), before.begin(), before.end());
    newBytes.insert(newBytes.end(), after.begin(), after.end());
}

std::span<const std::uint8_t> Journal::oldOf(const JournalRange& range) const
{
    const auto length = static_cast<std::size_t>(range.length);
    if (!oldImage.empty())
        return oldImage.subspan(range.at, length);
    return std::span(oldBytes).subspan(range.at, length);
}

std::span<const std::uint8_t> Journal::newOf(const JournalRange& range) const
{
    const auto length = static_cast<std::size_t>(range.length);
    if (!newImage.empty())
        return newImage.subspan(range.at - static_cast<std::size_t>(newImageAt), length);
    if (newBytes.empty())
        return {};
    return std::span(newBytes).subspan(range.at, length);
}

std::size_t Journal::byteCount() const
{
    if (oldImage.empty())
        return oldBytes.size();
    std::size_t count = 0;
    for (const JournalRange& range : ranges)
        count += static_cast<std::size_t>(range.length);
    return count;
}

std::string journalWriteLine(const Journal& journal, const JournalRange& range)
{
    // A longer range is told by its length alone: its bytes would not fit a line.
    constexpr std::size_t kBytesShown = 8;
    std::string line = hexOffset(range.offset) + "  ";
    if (static_cast<std::size_t>(range.length) > kBytesShown)
        return line + plural(static_cast<std::size_t>(range.length), "byte", "bytes");
    line += "old " + hexBytes(journal.oldOf(range));
    if (journal.version > 1)
        line += "  new " + hexBytes(journal.newOf(range));
    return line;
}

std::vector<RangeExtent> Journal::extents() const
{
    std::vector<RangeExtent> extents;
    extents.reserve(ranges.size());
    for (const JournalRange& range : ranges)
        extents.push_back(range.extent());
    return extents;
}

std::string journalPathFor(const std::string& romPath)
{
    return romPath + "-journal";
}

std::int64_t largestJournalFor(std::int64_t romSize)
{
    // Ranges that do not overlap cost at most this per byte of the ROM (ranges of one byte
    // each); a change that overlaps itself that much is refused before it starts.
    constexpr std::int64_t kPerRomByte = kRangeHeaderSize + 2;
    return std::int64_t{kHeaderSize + kChecksumSize} +
           kPerRomByte * std::max<std::int64_t>(romSize, 0);
}

std::int64_t encodedSizeOf(const Journal& journal)
{
    return std::int64_t(headerSizeOf(journal.version) + kChecksumSize) +
           std::int64_t(kRangeHeaderSize * journal.ranges.size()) +
           2 * std::int64_t(journal.byteCount());
}

bool journalFits(std::uint64_t rangeCount, std::uint64_t byteCount, std::int64_t romSize)
{
    // Counts that could overflow the sum are far past any journal anyway.
    constexpr std::uint64_t kCountLimit = std::uint64_t{1} << 48;
    if (rangeCount > kCountLimit || byteCount > kCountLimit)
        return false;
    const std::uint64_t size = headerSizeOf(Journal{}.version) + kChecksumSize +
                               kRangeHeaderSize * rangeCount + 2 * byteCount;
    return size <= static_cast<std::uint64_t>(largestJournalFor(romSize));
}

std::vector<std::uint8_t> encodeJournal(const Journal& journal)
{
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(encodedSizeOf(journal)));
    emitJournal(journal, [&](const std::uint8_t* bytes, std::size_t count) {
        out.insert(out.end(), bytes, bytes + count);
        return true;
    });
    return out;
}

JournalFile decodeJournal(std::span<const std::uint8_t> bytes, std::int64_t largest)
{
    const ReadSource source = [&](std::uint8_t* buffer, std::size_t count, std::int64_t offset) {
        std::copy_n(bytes.begin() + offset, count, buffer);
        return true;
    };
    if (static_cast<std::int64_t>(bytes.size()) > largest)
        return foreign(JournalTrouble::TooLarge);
    return decodeFrom(source, static_cast<std::int64_t>(bytes.size()), largest);
}

JournalFile readJournal(FileIo& io, const std::string& path, const RomFileStatus& rom)
{
    // Rule J4: a symbolic link is never followed, whether its target exists or not.
    const int fd = io.openForReadingNoFollow(path);
    if (fd < 0) {
        const int reason = errno;
        // Not even a dangling link stands under the name: O_NOFOLLOW meets the link itself.
        // Nor can any file have a name the system finds too long.
        if (reason == ENOENT || reason == ENAMETOOLONG)
            return {};
        // Some systems say otherwise than ELOOP of a link they will not follow.
        RomFileStatus name;
        const bool named = io.linkStatus(path, name) == 0;
        if (reason == ELOOP || (named && name.symbolicLink))
            return foreign(JournalTrouble::SymbolicLink);
        // A folder does not open as a file on Windows: it is no journal, not an unread one.
        if (named && !name.regularFile)
            return foreign(JournalTrouble::NotRegularFile);
        // Rule J4 before the reason: another user's file that this user may not read is
        // theirs, not a journal of ours that failed to open.
        if (named && name.ownerKnown && name.owner != io.currentUser() && name.owner != rom.owner)
            return foreign(JournalTrouble::OtherOwner, name.owner);
        return unreadable(reason);
    }
    const ClosedOnExit file(io, fd);
    RomFileStatus status;
    if (io.status(fd, status) != 0)
        return unreadable(errno);
    if (!status.regularFile)
        return foreign(JournalTrouble::NotRegularFile);
    JournalFile found = judgedFile(io, fd, status, rom);
    found.file = identityOf(status);
    found.usersOwn = !status.ownerKnown || status.owner == io.currentUser();
    return found;
}

JournalFile judgedFile(FileIo& io, int fd, const RomFileStatus& status, const RomFileStatus& rom)
{
    if (status.ownerKnown) {
        if (status.owner != io.currentUser() && status.owner != rom.owner)
            return foreign(JournalTrouble::OtherOwner, status.owner);
        if ((status.permissions & kWritableByOthers) != 0)
            return foreign(JournalTrouble::WritableByOthers, status.owner);
    }
    if (status.links > 1)
        return foreign(JournalTrouble::HardLinked, status.owner);
    const std::int64_t largest = largestJournalFor(rom.size);
    if (status.size > largest)
        return foreign(JournalTrouble::TooLarge);

    // The writer holds the ROM's lock, and only a writer holding it writes a journal: one
    // that shrinks now is someone else's doing, and not ours to judge.
    const ReadSource source = [&](std::uint8_t* buffer, std::size_t count, std::int64_t offset) {
        return readFully(io, fd, buffer, count, offset);
    };
    return status.size == 0 ? torn() : decodeFrom(source, status.size, largest);
}

int writeJournal(FileIo& io, const std::string& path, const Journal& journal, bool sync, int& fd)
{
    fd = io.createExclusive(path, kJournalPermissions);
    if (fd < 0)
        return errno;
    std::int64_t at = 0;
    int reason = 0;
    // Rule J4 whatever the umask: the umask only ever takes bits away, and one that took the
    // owner's own would leave a journal the next change cannot read.
    if (io.setPermissions(fd, kJournalPermissions) != 0 ||
        !emitJournal(journal,
                     [&](const std::uint8_t* bytes, std::size_t count) {
                         const bool ok = writeFully(io, fd, bytes, count, at);
                         at += static_cast<std::int64_t>(count);
                         return ok;
                     }) ||
        (sync && io.sync(fd) != 0))
        reason = errno;
    if (reason != 0) {
        io.close(fd);
        fd = -1;
        io.remove(path);
        return reason;
    }
    // The journal's data is on the disk; its name must be too before the ROM may change.
    // A file system that cannot sync directories at all still keeps the journal in all but
    // a power loss; that is no reason to go without one.
    if (sync && io.syncDirectoryOf(path) != 0 && !cannotSyncFolders(errno)) {
        reason = errno;
        io.close(fd);
        fd = -1;
        io.remove(path);
        return reason;
    }
    return 0;
}

bool retireJournal(FileIo& io, const std::string& path, int fd, bool syncFolder)
{
    if (io.remove(path) != 0) {
        // Windows removes no file that is open: there the name goes once it is closed.
        if (fd < 0)
            return false;
        io.close(fd);
        fd = -1;
        if (io.remove(path) != 0)
            return false;
    }
    // The name is gone; any other name of the file now holds a torn journal. Not synced: a
    // power loss that undoes it brings back a whole journal, which rule J2 deals with.
    if (fd >= 0) {
        RomFileStatus status;
        if (io.status(fd, status) == 0) {
            const std::vector<std::uint8_t> zeros(
                static_cast<std::size_t>(std::min<std::int64_t>(status.size, kFirstSector)));
            writeFully(io, fd, zeros.data(), zeros.size(), 0);
        }
        io.close(fd);
    }
    if (syncFolder)
        io.syncDirectoryOf(path);
    return true;
}

int reopenFoundJournal(FileIo& io, const std::string& path, const RomIdentity& found)
{
    RomFileStatus named;
    if (io.linkStatus(path, named) != 0 || named.symbolicLink || !named.regularFile ||
        named.device != found.device || named.inode != found.inode)
        return -1;
    const int fd = io.openExisting(path);
    if (fd < 0)
        return -1;
    RomFileStatus status;
    if (io.status(fd, status) != 0 || !status.regularFile || status.device != found.device ||
        status.inode != found.inode) {
        io.close(fd);
        return -1;
    }
    return fd;
}

} // namespace VornicEditor
