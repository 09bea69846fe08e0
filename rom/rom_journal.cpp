#include "rom/rom_journal.h"

#include "rom/rom_transfer.h"

#include <cerrno>
#include <cstring>

namespace VornicEditor
{
namespace
{

constexpr char kMagic[8] = {'V', 'O', 'R', 'N', 'I', 'C', 'J', '1'};
constexpr std::size_t kHeaderSize = sizeof kMagic + 8 + 8 + 8 + 4;
constexpr std::size_t kEntrySize = 4 + 1 + 4;
constexpr std::size_t kChecksumSize = 8;
// Far more than any change writes; a bigger file under the name is not a journal of ours.
constexpr std::int64_t kLargestJournal = 1 << 20;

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

} // namespace

RomIdentity identityOf(const RomFileStatus& status)
{
    return {status.size, status.device, status.inode};
}

std::string journalPathFor(const std::string& romPath)
{
    return romPath + "-journal";
}

std::vector<std::uint8_t> encodeJournal(const Journal& journal)
{
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    out.reserve(kHeaderSize + journal.entries.size() * kEntrySize + kChecksumSize);
    put(out, static_cast<std::uint64_t>(journal.rom.size), 8);
    put(out, journal.rom.device, 8);
    put(out, journal.rom.inode, 8);
    put(out, journal.entries.size(), 4);
    for (const JournalEntry& entry : journal.entries) {
        put(out, static_cast<std::uint32_t>(entry.offset), 4);
        put(out, static_cast<std::uint32_t>(entry.byteCount), 1);
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    }
    put(out, checksumOf(out), 8);
    return out;
}

std::optional<Journal> decodeJournal(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize + kChecksumSize ||
        std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    std::size_t at = bytes.size() - kChecksumSize;
    if (take(bytes, at, 8) != checksumOf(bytes.first(bytes.size() - kChecksumSize)))
        return std::nullopt;

    Journal journal;
    at = sizeof kMagic;
    journal.rom.size = static_cast<std::int64_t>(take(bytes, at, 8));
    journal.rom.device = take(bytes, at, 8);
    journal.rom.inode = take(bytes, at, 8);
    const std::uint64_t count = take(bytes, at, 4);
    if (count != (bytes.size() - kHeaderSize - kChecksumSize) / kEntrySize ||
        (bytes.size() - kHeaderSize - kChecksumSize) % kEntrySize != 0)
        return std::nullopt;
    for (std::uint64_t i = 0; i < count; ++i) {
        JournalEntry entry;
        entry.offset = static_cast<std::int32_t>(take(bytes, at, 4));
        entry.byteCount = static_cast<std::int32_t>(take(bytes, at, 1));
        for (std::uint8_t& byte : entry.bytes)
            byte = static_cast<std::uint8_t>(take(bytes, at, 1));
        if (entry.offset < 0 || entry.byteCount < 1 || entry.byteCount > 4)
            return std::nullopt;
        journal.entries.push_back(entry);
    }
    return journal;
}

JournalFile readJournal(RomIo& io, const std::string& path)
{
    JournalFile file;
    const int fd = io.openForReading(path);
    if (fd < 0) {
        file.exists = errno != ENOENT;
        file.systemError = file.exists ? errno : 0;
        return file;
    }
    file.exists = true;
    RomFileStatus status;
    std::vector<std::uint8_t> bytes;
    if (io.status(fd, status) != 0) {
        file.systemError = errno;
    } else if (!status.regularFile || status.size > kLargestJournal) {
        file.foreign = true;
    } else {
        bytes.resize(static_cast<std::size_t>(status.size));
        bool endedEarly = false;
        // A journal shorter than its size said fails its checksum below: torn, not unreadable.
        if (!readFully(io, fd, bytes.data(), bytes.size(), 0, &endedEarly) && !endedEarly)
            file.systemError = errno;
    }
    io.close(fd);
    // Someone else's file under the name is not ours to delete; a torn one of ours, cut short
    // anywhere down to nothing, is.
    if (bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        file.foreign = true;
    if (file.systemError == 0 && !file.foreign)
        file.journal = decodeJournal(bytes);
    return file;
}

int writeJournal(RomIo& io, const std::string& path, const Journal& journal, bool sync)
{
    const std::vector<std::uint8_t> bytes = encodeJournal(journal);
    const int fd = io.createExclusive(path, 0644);
    if (fd < 0)
        return errno;
    int reason = 0;
    if (!writeFully(io, fd, bytes.data(), bytes.size(), 0) || (sync && io.sync(fd) != 0))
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
