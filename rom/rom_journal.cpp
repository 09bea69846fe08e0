#include "rom/rom_journal.h"

#include "rom/rom_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace VornicEditor
{
namespace
{

constexpr char kMagic[8] = {'V', 'O', 'R', 'N', 'I', 'C', 'J', '2'};
constexpr char kEarlierMagic[8] = {'V', 'O', 'R', 'N', 'I', 'C', 'J', '1'};
constexpr std::size_t kHeaderSize = sizeof kMagic + 8 + 8 + 8 + 8 + 8;
constexpr std::size_t kRangeHeaderSize = 8 + 8;
constexpr std::size_t kChecksumSize = 8;
// The earlier format: magic, ROM size, device, inode, a 4-byte count; entries of a 4-byte
// offset, a byte count and four bytes.
constexpr std::size_t kEarlierHeaderSize = sizeof kMagic + 8 + 8 + 8 + 4;
constexpr std::size_t kEarlierEntrySize = 4 + 1 + 4;
// Only the owner may write a journal it trusts (rule J4).
constexpr std::uint32_t kWritableByOthers = 0022;
constexpr int kJournalPermissions = 0600;

std::uint64_t checksumOf(std::span<const std::uint8_t> bytes)
{
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001B3u;
    }
    return hash;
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

} // namespace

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
    return std::span(oldBytes).subspan(range.at, static_cast<std::size_t>(range.length));
}

std::span<const std::uint8_t> Journal::newOf(const JournalRange& range) const
{
    if (newBytes.empty())
        return {};
    return std::span(newBytes).subspan(range.at, static_cast<std::size_t>(range.length));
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
    return std::int64_t(kHeaderSize + kChecksumSize) +
           std::int64_t(kRangeHeaderSize * journal.ranges.size()) +
           2 * std::int64_t(journal.oldBytes.size());
}

std::vector<std::uint8_t> encodeJournal(const Journal& journal)
{
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    out.reserve(static_cast<std::size_t>(encodedSizeOf(journal)));
    put(out, static_cast<std::uint64_t>(encodedSizeOf(journal)), 8);
    put(out, static_cast<std::uint64_t>(journal.rom.size), 8);
    put(out, journal.rom.device, 8);
    put(out, journal.rom.inode, 8);
    put(out, journal.ranges.size(), 8);
    for (const JournalRange& range : journal.ranges) {
        put(out, static_cast<std::uint64_t>(range.offset), 8);
        put(out, static_cast<std::uint64_t>(range.length), 8);
        const auto old = journal.oldOf(range);
        const auto now = journal.newOf(range);
        out.insert(out.end(), old.begin(), old.end());
        out.insert(out.end(), now.begin(), now.end());
    }
    put(out, checksumOf(out), 8);
    return out;
}

JournalFile decodeJournal(std::span<const std::uint8_t> bytes, std::int64_t largest)
{
    // Rule J3: what a journal cut short while it was written can look like.
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
        return torn();
    if (startsWith(bytes, kEarlierMagic) && bytes.size() >= sizeof kMagic)
        return decodeEarlierFormat(bytes);
    if (!startsWith(bytes, kMagic))
        return foreign(JournalTrouble::NotOurFormat);
    if (bytes.size() < kHeaderSize)
        return torn();

    std::size_t at = sizeof kMagic;
    const std::uint64_t declared = take(bytes, at, 8);
    if (declared > static_cast<std::uint64_t>(largest))
        return foreign(JournalTrouble::TooLarge);
    if (declared < kHeaderSize + kChecksumSize || bytes.size() > declared)
        return foreign(JournalTrouble::NotOurFormat);
    if (bytes.size() < declared || !checksumHolds(bytes))
        return torn();

    Journal journal;
    journal.rom.size = static_cast<std::int64_t>(take(bytes, at, 8));
    journal.rom.device = take(bytes, at, 8);
    journal.rom.inode = take(bytes, at, 8);
    const std::uint64_t count = take(bytes, at, 8);
    const std::size_t end = bytes.size() - kChecksumSize;
    // Each range takes at least its header and two bytes: a count beyond that is no journal.
    if (count > (end - at) / (kRangeHeaderSize + 2))
        return foreign(JournalTrouble::NotOurFormat);
    journal.ranges.reserve(static_cast<std::size_t>(count));
    const std::size_t byteCount = end - at - static_cast<std::size_t>(count) * kRangeHeaderSize;
    journal.oldBytes.reserve(byteCount / 2);
    journal.newBytes.reserve(byteCount / 2);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (end - at < kRangeHeaderSize)
            return foreign(JournalTrouble::NotOurFormat);
        const std::uint64_t offset = take(bytes, at, 8);
        const std::uint64_t length = take(bytes, at, 8);
        if (offset > INT32_MAX || length < 1 || length > (end - at) / 2)
            return foreign(JournalTrouble::NotOurFormat);
        const auto n = static_cast<std::size_t>(length);
        journal.add(static_cast<std::int64_t>(offset), bytes.subspan(at, n),
                    bytes.subspan(at + n, n));
        at += 2 * n;
    }
    if (at != end)
        return foreign(JournalTrouble::NotOurFormat);
    if (!agreesWithItself(journal))
        return foreign(JournalTrouble::SelfContradictory);
    return whole(std::move(journal));
}

JournalFile readJournal(RomIo& io, const std::string& path, const RomFileStatus& rom)
{
    // Rule J4: a symbolic link is never followed, whether its target exists or not.
    const int fd = io.openForReadingNoFollow(path);
    if (fd < 0) {
        const int reason = errno;
        // Not even a dangling link stands under the name: O_NOFOLLOW meets the link itself.
        if (reason == ENOENT)
            return {};
        // Some systems say otherwise than ELOOP of a link they will not follow.
        RomFileStatus name;
        const bool named = io.linkStatus(path, name) == 0;
        if (reason == ELOOP || (named && name.symbolicLink))
            return foreign(JournalTrouble::SymbolicLink);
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
    if (status.ownerKnown) {
        if (status.owner != io.currentUser() && status.owner != rom.owner)
            return foreign(JournalTrouble::OtherOwner, status.owner);
        if ((status.permissions & kWritableByOthers) != 0)
            return foreign(JournalTrouble::WritableByOthers, status.owner);
    }
    const std::int64_t largest = largestJournalFor(rom.size);
    if (status.size > largest)
        return foreign(JournalTrouble::TooLarge);

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.size));
    bool endedEarly = false;
    // The writer holds the ROM's lock, and only a writer holding it writes a journal: one
    // that shrinks now is someone else's doing, and not ours to judge.
    if (!readFully(io, fd, bytes.data(), bytes.size(), 0, &endedEarly))
        return unreadable(errno);
    return decodeJournal(bytes, largest);
}

int writeJournal(RomIo& io, const std::string& path, const Journal& journal, bool sync)
{
    const std::vector<std::uint8_t> bytes = encodeJournal(journal);
    const int fd = io.createExclusive(path, kJournalPermissions);
    if (fd < 0)
        return errno;
    int reason = 0;
    // Rule J4 whatever the umask: the umask only ever takes bits away, and one that took the
    // owner's own would leave a journal the next change cannot read.
    if (io.setPermissions(fd, kJournalPermissions) != 0 ||
        !writeFully(io, fd, bytes.data(), bytes.size(), 0) || (sync && io.sync(fd) != 0))
        reason = errno;
    if (io.close(fd) != 0 && reason == 0)
        reason = errno;
    if (reason != 0) {
        io.remove(path);
        return reason;
    }
    // The journal's data is on the disk; its name must be too before the ROM may change.
    // A file system that cannot sync directories at all (EINVAL) still keeps the journal in
    // all but a power loss; that is no reason to go without one.
    if (sync && io.syncDirectoryOf(path) != 0 && errno != EINVAL) {
        reason = errno;
        io.remove(path);
        return reason;
    }
    return 0;
}

} // namespace VornicEditor
