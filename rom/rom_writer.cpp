#include "rom/rom_writer.h"

#include "rom/rom_journal.h"
#include "rom/rom_lock.h"
#include "rom/rom_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace VornicEditor
{
namespace
{

RomReport failed(RomReport report, RomError error, std::span<const RomWrite> writes,
                 std::size_t index, int systemError)
{
    report.error = error;
    report.failedWrite = index;
    report.failedOffset = writes[index].offset;
    report.systemError = systemError;
    return report;
}

// The first write that would reach past the end of a file of size bytes; writes.size() when
// every one fits.
std::size_t firstWritePast(std::span<const RomWrite> writes, std::int64_t size)
{
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (std::int64_t{writes[i].offset} + writes[i].byteCount > size)
            return i;
    }
    return writes.size();
}

// True when fd still stands for the file it was opened on, under its name and at its size:
// another program may have truncated or replaced it while the change ran.
bool stillTheSameFile(RomIo& io, int fd, const std::string& path, const RomIdentity& identity)
{
    RomFileStatus now, named;
    return io.status(fd, now) == 0 && identityOf(now) == identity &&
           io.statusOfPath(path, named) == 0 && identityOf(named) == identity;
}

// Writes the journal's old bytes back, newest first, syncs them and reads them back: true
// only when the file holds them again. The entries all hold bytes from before the change,
// so overlapping ranges unwind to what stood before the first of them.
bool putBack(RomIo& io, int fd, std::span<const JournalEntry> entries, bool sync)
{
    bool ok = true;
    for (std::size_t i = entries.size(); i-- > 0;) {
        const JournalEntry& e = entries[i];
        ok = writeFully(io, fd, e.bytes.data(), static_cast<std::size_t>(e.byteCount), e.offset) &&
             ok;
    }
    if (sync)
        ok = io.sync(fd) == 0 && ok;
    for (const JournalEntry& e : entries) {
        std::array<std::uint8_t, 4> now{};
        const auto count = static_cast<std::size_t>(e.byteCount);
        ok = ok && readFully(io, fd, now.data(), count, e.offset) &&
             std::equal(now.begin(), now.begin() + e.byteCount, e.bytes.begin());
    }
    return ok;
}

// False, with errno set, when the journal is still there. A failed flush of the directory
// leaves it gone but for a power loss, after which it only puts back what is there.
bool removeJournal(RomIo& io, const std::string& path, bool sync)
{
    if (io.remove(path) != 0)
        return false;
    if (sync)
        io.syncDirectoryOf(path);
    return true;
}

// Removes a journal found beside the file once it has nothing (more) to put back, and records
// which of the two it was. False, with the report's error set, when it cannot be removed: it
// would then be met again by a later change.
bool letFoundJournalGo(RomIo& io, bool sync, JournalFound found, RomReport& report)
{
    if (!removeJournal(io, report.journalPath, sync)) {
        report.error = RomError::FoundJournalStays;
        report.systemError = errno;
        return false;
    }
    report.journal = found;
    return true;
}

// Deals with a journal that an earlier change left beside the file, before anything else
// touches it. False, with the report's error set, when the change must not go on.
bool recoverJournal(RomIo& io, int fd, const RomIdentity& identity, bool sync, RomReport& report)
{
    const JournalFile found = readJournal(io, report.journalPath);
    if (!found.exists)
        return true;
    report.systemError = found.systemError;
    if (found.systemError != 0) {
        report.error = RomError::RecoveryFailed;
        return false;
    }
    if (found.foreign) {
        report.error = RomError::ForeignJournal;
        return false;
    }
    // Cut short while it was written, so the file never changed after it.
    if (!found.journal)
        return letFoundJournalGo(io, sync, JournalFound::TornDeleted, report);
    const Journal& journal = *found.journal;
    report.journalWrites = journal.entries.size();
    const bool fits = std::all_of(journal.entries.begin(), journal.entries.end(), [&](auto& e) {
        return std::int64_t{e.offset} + e.byteCount <= identity.size;
    });
    if (journal.rom != identity || !fits) {
        report.error = RomError::ForeignJournal;
        return false;
    }
    if (!putBack(io, fd, journal.entries, sync) ||
        !stillTheSameFile(io, fd, report.path, identity)) {
        report.error = RomError::RecoveryFailed;
        report.systemError = errno;
        return false;
    }
    return letFoundJournalGo(io, sync, JournalFound::Recovered, report);
}

// The bytes each write will overwrite, read before any of them moves. Fills the report's
// changes, whose before shows what the range holds once the earlier writes have landed.
bool readOldBytes(RomIo& io, int fd, std::span<const RomWrite> writes,
                  std::vector<JournalEntry>& old, RomReport& report)
{
    old.reserve(writes.size());
    report.changes.reserve(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const RomWrite& w = writes[i];
        JournalEntry entry{w.offset, w.byteCount, {}};
        if (!readFully(io, fd, entry.bytes.data(), static_cast<std::size_t>(w.byteCount),
                       w.offset)) {
            report = failed(std::move(report), RomError::ReadFailed, writes, i, errno);
            return false;
        }
        old.push_back(entry);
        RomChange change{w.offset, w.byteCount, entry.bytes, bytesOf(w)};
        for (const RomChange& earlier : report.changes) {
            for (int b = 0; b < w.byteCount; ++b) {
                const std::int32_t at = w.offset + b - earlier.offset;
                if (at >= 0 && at < earlier.byteCount)
                    change.before[static_cast<std::size_t>(b)] =
                        earlier.after[static_cast<std::size_t>(at)];
            }
        }
        report.changes.push_back(change);
    }
    return true;
}

bool holdsExpectedBytes(std::span<const RomWrite> writes, const std::vector<JournalEntry>& old,
                        const RomWriteOptions& options, RomReport& report)
{
    if (options.expectedBefore.empty())
        return true;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (i >= options.expectedBefore.size() ||
            !std::equal(old[i].bytes.begin(), old[i].bytes.begin() + writes[i].byteCount,
                        options.expectedBefore[i].begin())) {
            report = failed(std::move(report), RomError::Unexpected, writes, i, 0);
            return false;
        }
    }
    return true;
}

// A dry run opens the file for reading only and never takes the lock or touches a journal;
// it says instead what a real change would meet.
RomReport lookWithoutWriting(RomIo& io, std::span<const RomWrite> writes,
                             const RomWriteOptions& options, RomReport report)
{
    const int fd = io.openForReading(options.path);
    if (fd < 0)
        return failed(std::move(report), RomError::CannotOpen, writes, 0, errno);
    const ClosedOnExit file(io, fd);
    RomFileStatus status;
    if (io.status(fd, status) != 0)
        return failed(std::move(report), RomError::StatusFailed, writes, 0, errno);
    if (!status.regularFile)
        return failed(std::move(report), RomError::NotRegularFile, writes, 0, 0);
    report.fileSize = status.size;
    if (const std::size_t i = firstWritePast(writes, status.size); i < writes.size())
        return failed(std::move(report), RomError::TooSmall, writes, i, 0);

    const JournalFile found = readJournal(io, report.journalPath);
    if (found.exists && found.systemError != 0) {
        report.wouldFail = RomError::RecoveryFailed;
        report.wouldFailSystemError = found.systemError;
    } else if (found.exists &&
               (found.foreign || (found.journal && found.journal->rom != identityOf(status)))) {
        report.wouldFail = RomError::ForeignJournal;
    } else if (found.exists) {
        report.journal = found.journal ? JournalFound::Waiting : JournalFound::WaitingTorn;
        report.journalWrites = found.journal ? found.journal->entries.size() : 0;
    }
    if (report.wouldFail == RomError::None && io.checkWritable(options.path) != 0) {
        report.wouldFail = RomError::CannotOpen;
        report.wouldFailSystemError = errno;
    }

    std::vector<JournalEntry> old;
    if (readOldBytes(io, fd, writes, old, report))
        holdsExpectedBytes(writes, old, options, report);
    return report;
}

// A change whose journal is written (or could not be) and whose writes are under way: what a
// failure from here on needs in order to leave the file as it was.
struct ChangeUnderWay {
    RomIo& io;
    int fd;
    std::span<const RomWrite> writes;
    const std::vector<JournalEntry>& old;
    const RomIdentity& identity;
    bool journaled;
    bool sync;
    std::size_t attempted = 0; // writes begun, the failing one included
};

// The one way a change under way ends in failure: the failure recorded, the bytes of the
// writes begun put back and read back, and the journal let go once nothing is left for it to
// put back. A file that is no longer the one named, or no longer at its size, is not written
// again: nothing can be claimed of it, and the journal stays for whoever sorts it out. A
// journal that could not be removed stays whatever happens.
RomReport failChange(const ChangeUnderWay& change, RomReport report, RomError error,
                     std::size_t index, int systemError)
{
    report = failed(std::move(report), error, change.writes, index, systemError);
    report.touchedFile = change.attempted > 0;
    if (report.touchedFile && error != RomError::FileChanged)
        report.restored = putBack(change.io, change.fd,
                                  std::span(change.old).first(change.attempted), change.sync) &&
                          stillTheSameFile(change.io, change.fd, report.path, change.identity);
    else
        report.restored = !report.touchedFile;
    const bool journalStuck = error == RomError::JournalFailed;
    if (change.journaled && report.restored && !journalStuck)
        removeJournal(change.io, report.journalPath, change.sync);
    report.journalKept = change.journaled && (!report.restored || journalStuck);
    return report;
}

} // namespace

std::string hexOffset(std::int64_t offset)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(offset));
    return text;
}

std::string hexByte(std::uint8_t byte)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

std::string hexBytes(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes)
        text += (text.empty() ? "" : " ") + hexByte(byte);
    return text;
}

std::array<std::uint8_t, 4> bytesOf(const RomWrite& write)
{
    const auto v = static_cast<std::uint32_t>(write.value);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

RomReport writeRom(std::span<const RomWrite> writes, const RomWriteOptions& options)
{
    RomIo& io = options.io ? *options.io : systemRomIo();
    RomReport report;
    report.path = options.path;
    report.journalPath = journalPathFor(options.path);
    report.writeCount = writes.size();

    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (writes[i].byteCount < 1 || writes[i].byteCount > 4)
            return failed(report, RomError::BadByteCount, writes, i, 0);
        if (writes[i].offset < 0)
            return failed(report, RomError::NegativeOffset, writes, i, 0);
        report.neededSize = std::max<std::int64_t>(
            report.neededSize, std::int64_t{writes[i].offset} + writes[i].byteCount);
    }
    if (writes.empty())
        return report;
    if (options.dryRun)
        return lookWithoutWriting(io, writes, options, std::move(report));

    const int fd = io.openExisting(options.path);
    if (fd < 0)
        return failed(report, RomError::CannotOpen, writes, 0, errno);
    const ClosedOnExit file(io, fd);

    // The lock comes before the journal is even looked at: a journal is only ever read,
    // written or rolled back by the one writer that holds it.
    if (const int reason = lockWithin(io, fd, options.lockWaitMilliseconds); reason == EAGAIN)
        return failed(report, RomError::Busy, writes, 0, 0);
    else if (reason != 0)
        report.unlockedError = reason; // a file system without locks: go on as before locks

    RomFileStatus status;
    if (io.status(fd, status) != 0)
        return failed(report, RomError::StatusFailed, writes, 0, errno);
    if (!status.regularFile)
        return failed(report, RomError::NotRegularFile, writes, 0, 0);
    report.fileSize = status.size;
    const RomIdentity identity = identityOf(status);

    if (!recoverJournal(io, fd, identity, options.sync, report)) {
        report.failedOffset = writes[0].offset;
        return report;
    }
    if (const std::size_t i = firstWritePast(writes, status.size); i < writes.size())
        return failed(report, RomError::TooSmall, writes, i, 0);

    std::vector<JournalEntry> old;
    if (!readOldBytes(io, fd, writes, old, report) ||
        !holdsExpectedBytes(writes, old, options, report))
        return report;

    bool journaled = false;
    if (options.journal) {
        report.unprotectedError =
            writeJournal(io, report.journalPath, Journal{identity, old}, options.sync);
        journaled = report.unprotectedError == 0;
    }

    ChangeUnderWay change{io, fd, writes, old, identity, journaled, options.sync};
    const std::size_t last = writes.size() - 1;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const RomChange& c = report.changes[i];
        // A write past the end of a file that another program cut short would grow it back
        // with a hole, and the size would no longer tell.
        RomFileStatus now;
        if (io.status(fd, now) != 0 || now.size != identity.size)
            return failChange(change, std::move(report), RomError::FileChanged, i, 0);
        change.attempted = i + 1; // a write that fails may have moved some of its bytes
        if (!writeFully(io, fd, c.after.data(), static_cast<std::size_t>(c.byteCount), c.offset))
            return failChange(change, std::move(report), RomError::WriteFailed, i, errno);
    }
    report.touchedFile = true;

    if (options.sync && io.sync(fd) != 0)
        return failChange(change, std::move(report), RomError::SyncFailed, last, errno);
    if (!stillTheSameFile(io, fd, options.path, identity))
        return failChange(change, std::move(report), RomError::FileChanged, last, 0);
    // A journal left beside a landed change would undo it at the next change: the change is
    // taken back now, so that the journal only puts back what is there anyway.
    if (journaled && io.remove(report.journalPath) != 0)
        return failChange(change, std::move(report), RomError::JournalFailed, last, errno);
    // The journal's removal is not flushed: it would cost a third sync on every change, and a
    // journal that a power loss brings back only takes the change back at the next one, which
    // leaves the ROM whole, as it was before, and says so. The bytes are on the disk and
    // checked: what close says now changes nothing about them.
    return report;
}

int Write_Bytes(std::int32_t Bytes_To_write, std::int32_t N_Bytes, std::int32_t location,
                RomReport* report)
{
    const RomWrite write{Bytes_To_write, N_Bytes, location};
    RomReport result = writeRom(std::span(&write, 1));
    const int code = static_cast<int>(result.error);
    if (report)
        *report = std::move(result);
    return code;
}

} // namespace VornicEditor
