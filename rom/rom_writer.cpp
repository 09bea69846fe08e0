#include "rom/rom_writer.h"

#include "rom/image_buffer.h"
#include "rom/journal_recovery.h"
#include "rom/range_overlaps.h"
#include "rom/rom_lock.h"
#include "rom/rom_transfer.h"
#include "rom/system_path.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace VornicEditor
{
namespace
{

RomReport failed(RomReport report, RomError error, RomBytesList writes, std::size_t index,
                 int systemError)
{
    report.error = error;
    report.failedWrite = index;
    report.failedOffset = writes.empty() ? 0 : writes[index].offset;
    report.systemError = systemError;
    return report;
}

std::int64_t endOf(const RomBytes& write)
{
    return std::int64_t{write.offset} + std::int64_t(write.bytes.size());
}

// The first write that would reach past the end of a file of size bytes; writes.size() when
// every one fits. neededSize: where the last of them ends, which tells whether one does.
std::size_t firstWritePast(RomBytesList writes, std::int64_t neededSize, std::int64_t size)
{
    if (neededSize <= size)
        return writes.size();
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (endOf(writes[i]) > size)
            return i;
    }
    return writes.size();
}

// True when fd still stands for the file it was opened on, under its name and at its size:
// another program may have truncated or replaced it while the change ran. The name is
// looked at through any symbolic link, as the change opened it.
bool stillTheSameFile(FileIo& io, int fd, const std::string& path, const RomIdentity& identity)
{
    RomFileStatus now, named;
    return io.status(fd, now) == 0 && identityOf(now) == identity &&
           io.statusOfPath(path, named) == 0 && identityOf(named) == identity;
}

// This change's journal, open for writing from its creation until it is retired or left.
class OpenJournal final
{
public:
    explicit OpenJournal(FileIo& io) : io_(io) {}
    ~OpenJournal()
    {
        if (fd >= 0)
            io_.close(fd);
    }
    OpenJournal(const OpenJournal&) = delete;
    OpenJournal& operator=(const OpenJournal&) = delete;

    // Hands the descriptor to retireJournal, which closes it.
    int release() { return std::exchange(fd, -1); }

    int fd = -1;

private:
    FileIo& io_;
};

// Removes a journal found beside the file once it has nothing (more) to put back, and records
// which of the two it was. A whole one is retired (rule J1), so that no other name of it can
// bring it back. False, with the report's error set, when it cannot be removed: it would
// then be met again by a later change.
bool letFoundJournalGo(FileIo& io, bool sync, JournalFound found, const JournalJudgement& judgement,
                       RomReport& report)
{
    const int fd =
        judgement.journal ? reopenFoundJournal(io, report.journalPath, judgement.file) : -1;
    if (!retireJournal(io, report.journalPath, fd, sync)) {
        report.error = RomError::FoundJournalStays;
        report.systemError = errno;
        // What was done to the file is said all the same: it is so.
        if (found == JournalFound::Recovered || found == JournalFound::Kept)
            report.journal = found;
        return false;
    }
    report.journal = found;
    return true;
}

void noteRefusal(const JournalJudgement& judgement, RomReport& report)
{
    report.journalTrouble = judgement.trouble;
    report.journalOwner = judgement.owner;
    report.journalWrites = judgement.journal ? judgement.journal->ranges.size() : 0;
    report.journalEarlier = judgement.journal && judgement.journal->version == 1;
    report.journalUnread = judgement.unread;
    report.journalChecksumDiffers = judgement.checksumDiffers;
}

// Deals with a journal that an earlier change left beside the file, before anything else
// touches it, and before the bytes this change overwrites are read. False, with the
// report's error set, when the change must not go on.
bool recoverJournal(FileIo& io, int fd, const RomFileStatus& status, const RomWriteOptions& options,
                    RomReport& report)
{
    const JournalJudgement judgement =
        judgeJournal(io, fd, status, report.journalPath, options.acceptEarlierJournal);
    switch (judgement.verdict) {
    case JournalVerdict::None:
        return true;
    case JournalVerdict::Delete:
        // Rule J3: cut short while it was written, so the file never changed after it.
        return letFoundJournalGo(io, options.sync, JournalFound::TornDeleted, judgement, report);
    case JournalVerdict::Refuse:
        report.error = judgement.refusal;
        report.systemError = judgement.systemError;
        noteRefusal(judgement, report);
        return false;
    case JournalVerdict::Keep:
        // Rule J2: the change landed whole. Its bytes reach the disk before its journal goes,
        // as for any change.
        report.journalWrites = judgement.journal->ranges.size();
        if (options.sync && io.sync(fd) != 0) {
            report.error = RomError::SyncFailed;
            report.systemError = errno;
            return false;
        }
        return letFoundJournalGo(io, options.sync, JournalFound::Kept, judgement, report);
    case JournalVerdict::PutBack:
        break;
    }
    const Journal& journal = *judgement.journal;
    report.journalWrites = journal.ranges.size();
    report.journalEarlier = journal.version == 1;
    if (!putBack(io, fd, journal, journal.ranges.size(), options.sync, options.progress) ||
        !stillTheSameFile(io, fd, report.path, identityOf(status))) {
        report.error = RomError::RecoveryFailed;
        report.systemError = errno;
        // Some old bytes may have gone back: the journal stays to finish the job.
        report.touchedFile = true;
        report.restored = false;
        report.journalKept = true;
        return false;
    }
    return letFoundJournalGo(io, options.sync, JournalFound::Recovered, judgement, report);
}

// Writes closer than this join one span, the bytes between them carried as they are: each
// span is read, journaled and written with one call, however many writes it holds.
constexpr std::int64_t kBridgedGap = 64;

// What a change reads before its first byte moves: the file's bytes of every span of close
// or overlapping writes, one read each, straight into its journal (one range per span: the
// span's old bytes and the bytes it holds once every write landed), and from them the
// report's bytes before each write, once the earlier ones have landed.
struct ChangePlan {
    RangeClusters spans;
    Journal journal;
};

// Writes in file order are asked for once each and kept in no list of their extents.
RangeClusters spansOfWrites(RomBytesList writes)
{
    return spansOf(
        writes.size(),
        [&](std::size_t i) {
            const RomBytes w = writes[i];
            return RangeExtent{w.offset, std::int64_t(w.bytes.size())};
        },
        kBridgedGap);
}

// written: how many bytes the writes write together.
bool readOldBytes(FileIo& io, int fd, RomBytesList writes, std::size_t written, ChangePlan& plan,
                  RomReport& report, RomProgress* progress)
{
    plan.spans = spansOfWrites(writes);
    Journal& journal = plan.journal;
    resizeImageBuffer(journal.oldBytes, plan.spans.bufferSize);
    journal.ranges.reserve(plan.spans.clusters.size());
    ProgressSteps steps(progress, RomStage::Reading, writes.size());
    for (const RangeCluster& span : plan.spans.clusters) {
        const std::int64_t length = span.end - span.start;
        if (!readFully(io, fd, journal.oldBytes.data() + span.bufferAt,
                       static_cast<std::size_t>(length), span.start)) {
            report = failed(std::move(report), RomError::ReadFailed, writes,
                            plan.spans.membersOf(span)[0], errno);
            return false;
        }
        journal.ranges.push_back({span.start, length, span.bufferAt});
        steps.advance(span.count);
    }

    // The writes land in order, so that a later one finds the bytes an earlier one put there.
    // Writes that came in file order lie span after span; the others have their spans listed.
    resizeImageBuffer(journal.newBytes, journal.oldBytes.size());
    std::copy(journal.oldBytes.begin(), journal.oldBytes.end(), journal.newBytes.begin());
    const std::vector<RangeCluster>& spans = plan.spans.clusters;
    std::vector<std::size_t> spanOf;
    if (!plan.spans.inOrder()) {
        spanOf.resize(writes.size());
        for (std::size_t s = 0; s < spans.size(); ++s) {
            for (const std::size_t index : plan.spans.membersOf(spans[s]))
                spanOf[index] = s;
        }
    }
    report.rangeChanges.reserve(writes.size(), written);
    std::size_t inOrder = 0; // the span of the write at hand, for writes in file order
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const RomBytes w = writes[i];
        if (spanOf.empty() && i == spans[inOrder].first + spans[inOrder].count)
            ++inOrder;
        const RangeCluster& span = spans[spanOf.empty() ? inOrder : spanOf[i]];
        const auto at =
            std::span(journal.newBytes)
                .subspan(span.bufferAt + static_cast<std::size_t>(w.offset - span.start),
                         w.bytes.size());
        report.rangeChanges.add(w.offset, at, w.bytes);
        // A one-byte write, as most IPS records are, without a call to copy it.
        if (w.bytes.size() == 1)
            at[0] = w.bytes[0];
        else
            std::copy(w.bytes.begin(), w.bytes.end(), at.begin());
    }
    return true;
}

// A file of size bytes whose caller holds it whole as read and the writes' bytes in the file
// as changed (RomWriteOptions::romAsChanged): whether every write lies there where the file
// will hold it, in file order and overlapping none, so that a span's new bytes are the bytes
// the image holds over it, once the bytes between its writes are found the same as before.
bool writesLieInImage(RomBytesList writes, const RomWriteOptions& options, std::int64_t size)
{
    const std::span<const std::uint8_t> image = options.romAsChanged;
    if (image.empty() || static_cast<std::int64_t>(options.romAsRead.size()) != size)
        return false;
    std::int64_t end = 0;
    for (const RomBytes& w : writes) {
        const std::int64_t at = w.offset - options.romAsChangedAt;
        if (w.offset < end || at < 0 ||
            at + static_cast<std::int64_t>(w.bytes.size()) >
                static_cast<std::int64_t>(image.size()) ||
            w.bytes.data() != image.data() + at)
            return false;
        end = endOf(w);
    }
    return true;
}

// Whether the bytes between a span's writes are the same in the image after the change as
// in the file before it: the change carries them as they are.
bool carriesGapsUnchanged(RomBytesList writes, const RangeClusters& spans,
                          const RomWriteOptions& options)
{
    for (const RangeCluster& span : spans.clusters) {
        const auto members = spans.membersOf(span);
        for (std::size_t m = 1; m < members.size(); ++m) {
            const std::int64_t from = endOf(writes[members[m - 1]]);
            const std::int64_t to = writes[members[m]].offset;
            const auto before = options.romAsRead.subspan(static_cast<std::size_t>(from),
                                                          static_cast<std::size_t>(to - from));
            const auto after = options.romAsChanged.subspan(
                static_cast<std::size_t>(from - options.romAsChangedAt), before.size());
            if (!std::equal(before.begin(), before.end(), after.begin()))
                return false;
        }
    }
    return true;
}

// The file's bytes of every span read back and compared with asRead: whether the file still
// holds what the caller read there. Spans that fit one piece together are read with one call,
// the bytes between them too, and a longer span a piece at a time: a change of thousands of
// scattered spans costs a few dozen reads, and no copy of its bytes is kept.
bool fileHolds(FileIo& io, int fd, const RangeClusters& spans, std::span<const std::uint8_t> asRead,
               ProgressSteps& steps)
{
    constexpr std::int64_t kPiece = 256 << 10;
    std::vector<std::uint8_t> piece;
    const auto readPiece = [&](std::int64_t from, std::int64_t to) {
        piece.resize(static_cast<std::size_t>(to - from));
        return readFully(io, fd, piece.data(), piece.size(), from);
    };
    const auto sameAt = [&](std::int64_t pieceFrom, std::int64_t from, std::int64_t to) {
        const auto held = std::span(piece).subspan(static_cast<std::size_t>(from - pieceFrom),
                                                   static_cast<std::size_t>(to - from));
        return std::equal(held.begin(), held.end(),
                          asRead.begin() + static_cast<std::ptrdiff_t>(from));
    };
    const std::vector<RangeCluster>& all = spans.clusters;
    for (std::size_t s = 0; s < all.size();) {
        const std::int64_t from = all[s].start;
        if (all[s].end - from > kPiece) {
            for (std::int64_t at = from; at < all[s].end; at += kPiece) {
                const std::int64_t to = std::min(at + kPiece, all[s].end);
                if (!readPiece(at, to) || !sameAt(at, at, to))
                    return false;
            }
            steps.advance(all[s].count);
            ++s;
            continue;
        }
        std::size_t last = s;
        while (last + 1 < all.size() && all[last + 1].end - from <= kPiece)
            ++last;
        if (!readPiece(from, all[last].end))
            return false;
        for (; s <= last; ++s) {
            if (!sameAt(from, all[s].start, all[s].end))
                return false;
            steps.advance(all[s].count);
        }
    }
    return true;
}

// What readOldBytes makes, without a copy, for a caller that holds the file whole as it read
// it and the writes' bytes in the file as changed (RomWriteOptions::romAsChanged): the
// journal's and the report's bytes are views of those two, once the file is found holding
// what the caller read in every span. False, with nothing planned, when any of that does not
// hold: the bytes are then read and copied.
bool borrowOldAndNewBytes(FileIo& io, int fd, RomBytesList writes, const RomWriteOptions& options,
                          std::int64_t size, ChangePlan& plan, RomReport& report)
{
    if (!writesLieInImage(writes, options, size))
        return false;
    RangeClusters spans = spansOfWrites(writes);
    ProgressSteps steps(options.progress, RomStage::Reading, writes.size());
    if (!carriesGapsUnchanged(writes, spans, options) ||
        !fileHolds(io, fd, spans, options.romAsRead, steps))
        return false;

    plan.spans = std::move(spans);
    Journal& journal = plan.journal;
    journal.oldImage = options.romAsRead;
    journal.newImage = options.romAsChanged;
    journal.newImageAt = options.romAsChangedAt;
    journal.ranges.reserve(plan.spans.clusters.size());
    for (const RangeCluster& span : plan.spans.clusters)
        journal.ranges.push_back(
            {span.start, span.end - span.start, static_cast<std::size_t>(span.start)});
    report.rangeChanges.borrow(options.romAsRead, options.romAsChanged, options.romAsChangedAt);
    report.rangeChanges.reserve(writes.size(), 0);
    for (const RomBytes& w : writes)
        report.rangeChanges.addBorrowed(w.offset, w.bytes.size());
    return true;
}

// The bytes a change overwrites and writes, found before its first byte moves.
bool planChange(FileIo& io, int fd, RomBytesList writes, std::size_t written,
                const RomWriteOptions& options, std::int64_t size, ChangePlan& plan,
                RomReport& report)
{
    return borrowOldAndNewBytes(io, fd, writes, options, size, plan, report) ||
           readOldBytes(io, fd, writes, written, plan, report, options.progress);
}

// Takes the caller's CRC-32 of the file as it read it into the journal, when the file is
// still that size and the spans just read under the lock hold what the caller read there.
bool checksumKnown(const RomWriteOptions& options, const RomFileStatus& status, Journal& journal)
{
    if (!options.romAsReadChecksum ||
        static_cast<std::int64_t>(options.romAsRead.size()) != status.size)
        return false;
    // Views of romAsRead were found in the file as they are; copies read from it are compared.
    if (journal.oldImage.data() != options.romAsRead.data()) {
        for (const JournalRange& range : journal.ranges) {
            const auto old = journal.oldOf(range);
            if (!std::equal(old.begin(), old.end(),
                            options.romAsRead.begin() + static_cast<std::ptrdiff_t>(range.offset)))
                return false;
        }
    }
    journal.romChecksum = *options.romAsReadChecksum;
    return true;
}

// The catalogue's check that the file still holds what an undo or a redo expects, against
// the bytes from before the change.
bool holdsExpectedBytes(RomBytesList writes, const Journal& journal, const RomWriteOptions& options,
                        RomReport& report)
{
    if (options.expectedBefore.empty())
        return true;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        // The span that holds the write: the last to start at or before it.
        const auto span = std::prev(std::upper_bound(
            journal.ranges.begin(), journal.ranges.end(), std::int64_t{writes[i].offset},
            [](std::int64_t offset, const JournalRange& range) { return offset < range.offset; }));
        const auto old = journal.oldOf(*span).subspan(
            static_cast<std::size_t>(writes[i].offset - span->offset), writes[i].bytes.size());
        if (i >= options.expectedBefore.size() || old.size() > 4 ||
            !std::equal(old.begin(), old.end(), options.expectedBefore[i].begin())) {
            report = failed(std::move(report), RomError::Unexpected, writes, i, 0);
            return false;
        }
    }
    return true;
}

// What a real change would make of the journal beside the file, told in the report.
void reportWaitingJournal(FileIo& io, int fd, const RomFileStatus& status, RomReport& report)
{
    const JournalJudgement judgement = judgeJournal(io, fd, status, report.journalPath, false);
    switch (judgement.verdict) {
    case JournalVerdict::None:
        break;
    case JournalVerdict::Delete:
        report.journal = JournalFound::WaitingTorn;
        break;
    case JournalVerdict::PutBack:
        report.journal = JournalFound::Waiting;
        report.journalWrites = judgement.journal->ranges.size();
        break;
    case JournalVerdict::Keep:
        report.journal = JournalFound::WaitingKept;
        report.journalWrites = judgement.journal->ranges.size();
        break;
    case JournalVerdict::Refuse:
        report.wouldFail = judgement.refusal;
        report.wouldFailSystemError = judgement.systemError;
        noteRefusal(judgement, report);
        break;
    }
}

// A dry run opens the file for reading only and never takes the lock or touches a journal;
// it says instead what a real change would meet.
RomReport lookWithoutWriting(FileIo& io, RomBytesList writes, std::size_t written,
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
    if (const std::size_t i = firstWritePast(writes, report.neededSize, status.size);
        i < writes.size())
        return failed(std::move(report), RomError::TooSmall, writes, i, 0);

    reportWaitingJournal(io, fd, status, report);
    // A journal name longer than the system takes: a real change goes on without one.
    if (RomFileStatus name;
        options.journal && io.linkStatus(report.journalPath, name) != 0 && errno == ENAMETOOLONG)
        report.wouldBeUnprotectedError = ENAMETOOLONG;
    if (report.wouldFail == RomError::None && io.checkWritable(options.path) != 0) {
        report.wouldFail = RomError::CannotOpen;
        report.wouldFailSystemError = errno;
    }

    ChangePlan plan;
    if (!planChange(io, fd, writes, written, options, status.size, plan, report) ||
        !holdsExpectedBytes(writes, plan.journal, options, report))
        return report;
    // Every check of a real change, this one too.
    if (encodedSizeOf(plan.journal) > largestJournalFor(status.size))
        return failed(std::move(report), RomError::ChangeTooLarge, writes, 0, 0);
    return report;
}

// A change whose journal is written (or could not be) and whose writes are under way: what a
// failure from here on needs in order to leave the file as it was.
struct ChangeUnderWay {
    FileIo& io;
    int fd;
    RomBytesList writes;
    const Journal& journal;
    OpenJournal& journalFile; // fd -1 once retired, or when there is none
    bool journaled;
    bool sync;
    std::size_t attempted = 0; // the journal's ranges whose write began, the failing one's too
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
        report.restored =
            putBack(change.io, change.fd, change.journal, change.attempted, change.sync) &&
            stillTheSameFile(change.io, change.fd, report.path, change.journal.rom);
    else
        report.restored = !report.touchedFile;
    const bool journalStuck = error == RomError::JournalFailed;
    if (change.journaled && report.restored && !journalStuck)
        retireJournal(change.io, report.journalPath, change.journalFile.release(), change.sync);
    report.journalKept = change.journaled && (!report.restored || journalStuck);
    return report;
}

// The ROM opened for a change or a recovery, locked, and known to be a regular file. False,
// with the report's error set, when it cannot be had.
bool openForChange(FileIo& io, const RomWriteOptions& options, int& fd, RomFileStatus& status,
                   RomReport& report)
{
    fd = io.openExisting(options.path);
    if (fd < 0) {
        report.error = RomError::CannotOpen;
        report.systemError = errno;
        return false;
    }
    // The lock comes before the journal is even looked at: a journal is only ever read,
    // written or rolled back by the one writer that holds it.
    if (const int reason = lockWithin(io, fd, options.lockWaitMilliseconds); reason == EAGAIN) {
        report.error = RomError::Busy;
        return false;
    } else if (reason != 0) {
        report.unlockedError = reason; // a file system without locks: go on as before locks
    }
    if (io.status(fd, status) != 0) {
        report.error = RomError::StatusFailed;
        report.systemError = errno;
        return false;
    }
    if (!status.regularFile) {
        report.error = RomError::NotRegularFile;
        return false;
    }
    report.fileSize = status.size;
    return true;
}

RomReport freshReport(const std::string& path, std::size_t writeCount)
{
    RomReport report;
    report.path = path;
    report.journalPath = journalPathFor(path);
    report.writeCount = writeCount;
    return report;
}

} // namespace

void RomRangeChanges::reserve(std::size_t writes, std::size_t bytes)
{
    ranges_.reserve(writes);
    askForHugePages(ranges_.data(), ranges_.capacity() * sizeof(Range));
    before_.reserve(bytes);
    after_.reserve(bytes);
}

void RomRangeChanges::add(std::int32_t offset, std::span<const std::uint8_t> before,
                          std::span<const std::uint8_t> after)
{
    ranges_.push_back({offset, static_cast<std::uint32_t>(after.size()), after_.size()});
    // Short writes byte by byte: an insert of a byte or two costs a call and its checks.
    if (after.size() <= 4) {
        for (std::size_t i = 0; i < after.size(); ++i) {
            before_.push_back(before[i]);
            after_.push_back(after[i]);
        }
        return;
    }
    before_.insert(before_.end(), before.begin(), before.end());
    after_.insert(after_.end(), after.begin(), after.end());
}

void RomRangeChanges::borrow(std::span<const std::uint8_t> before,
                             std::span<const std::uint8_t> after, std::int64_t afterFrom)
{
    borrowedBefore_ = before;
    borrowedAfter_ = after;
    afterFrom_ = afterFrom;
}

void RomRangeChanges::addBorrowed(std::int32_t offset, std::size_t length)
{
    ranges_.push_back(
        {offset, static_cast<std::uint32_t>(length), static_cast<std::size_t>(offset)});
}

RomRangeChange RomRangeChanges::operator[](std::size_t index) const
{
    const Range& range = ranges_[index];
    if (!borrowedBefore_.empty())
        return {
            range.offset, borrowedBefore_.subspan(range.at, range.length),
            borrowedAfter_.subspan(range.at - static_cast<std::size_t>(afterFrom_), range.length)};
    return {range.offset, std::span(before_).subspan(range.at, range.length),
            std::span(after_).subspan(range.at, range.length)};
}

std::array<std::uint8_t, 4> bytesOf(const RomWrite& write)
{
    const auto v = static_cast<std::uint32_t>(write.value);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// Too long: to be split as a change comes to cost only what it touches.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
RomReport writeRomBytes(RomBytesList writes, const RomWriteOptions& options)
{
    FileIo& io = options.io ? *options.io : systemFileIo();
    const ProgressEnds progressEnds(options.progress);
    RomReport report = freshReport(options.path, writes.size());

    std::size_t written = 0; // bytes, by all writes together
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const RomBytes write = writes[i];
        if (write.bytes.empty())
            return failed(report, RomError::BadByteCount, writes, i, 0);
        if (write.offset < 0)
            return failed(report, RomError::NegativeOffset, writes, i, 0);
        report.neededSize = std::max(report.neededSize, endOf(write));
        written += write.bytes.size();
    }
    if (writes.empty())
        return report;
    if (options.dryRun)
        return lookWithoutWriting(io, writes, written, options, std::move(report));

    int fd = -1;
    RomFileStatus status;
    const bool opened = openForChange(io, options, fd, status, report);
    const ClosedOnExit file(io, fd);
    if (!opened || !recoverJournal(io, fd, status, options, report)) {
        report.failedOffset = writes[0].offset;
        return report;
    }
    if (const std::size_t i = firstWritePast(writes, report.neededSize, status.size);
        i < writes.size())
        return failed(report, RomError::TooSmall, writes, i, 0);

    // After the recovery: the bytes a change overwrites are those the file holds once any
    // interrupted change is undone.
    ChangePlan plan;
    if (!planChange(io, fd, writes, written, options, status.size, plan, report) ||
        !holdsExpectedBytes(writes, plan.journal, options, report))
        return report;
    plan.journal.rom = identityOf(status);
    if (!options.romChecksum)
        plan.journal.version = 2;
    // Rule J6: every journal the writer makes, the reader reads back.
    if (encodedSizeOf(plan.journal) > largestJournalFor(status.size))
        return failed(report, RomError::ChangeTooLarge, writes, 0, 0);

    bool journaled = false;
    OpenJournal journalFile(io);
    if (options.journal) {
        // Rule J2: the whole file as it is before the change, by its bytes.
        if (options.romChecksum && !checksumKnown(options, status, plan.journal) &&
            !romChecksum(io, fd, status.size, nullptr, plan.journal.romChecksum))
            return failed(report, RomError::ChecksumFailed, writes, 0, errno);
        const int reason =
            writeJournal(io, report.journalPath, plan.journal, options.sync, journalFile.fd);
        // Something took the journal's name since it was looked at: not ours to go around.
        if (reason == EEXIST) {
            report.journalTrouble = JournalTrouble::NotOurFormat;
            return failed(report, RomError::ForeignJournal, writes, 0, 0);
        }
        report.unprotectedError = reason;
        journaled = reason == 0;
    }

    ChangeUnderWay change{io, fd, writes, plan.journal, journalFile, journaled, options.sync};
    const std::size_t last = writes.size() - 1;
    ProgressSteps steps(options.progress, RomStage::Writing, writes.size());
    for (std::size_t s = 0; s < plan.spans.clusters.size(); ++s) {
        const JournalRange& span = plan.journal.ranges[s];
        const std::size_t first = plan.spans.membersOf(plan.spans.clusters[s])[0];
        // A write past the end of a file that another program cut short would grow it back
        // with a hole, and the size would no longer tell. Checked before every span's write,
        // as closely as before every write when each had its own.
        std::int64_t size = 0;
        if (io.sizeOf(fd, size) != 0 || size != status.size)
            return failChange(change, std::move(report), RomError::FileChanged, first, 0);
        change.attempted = s + 1; // a write that fails may have moved some of its bytes
        const auto bytes = plan.journal.newOf(span);
        if (!writeFully(io, fd, bytes.data(), bytes.size(), span.offset))
            return failChange(change, std::move(report), RomError::WriteFailed, first, errno);
        steps.advance(plan.spans.clusters[s].count);
    }
    report.touchedFile = true;

    if (options.sync && io.sync(fd) != 0)
        return failChange(change, std::move(report), RomError::SyncFailed, last, errno);
    if (!stillTheSameFile(io, fd, options.path, plan.journal.rom))
        return failChange(change, std::move(report), RomError::FileChanged, last, 0);
    // A journal left beside a landed change would be met by the next change: the change is
    // taken back now, so that the journal only puts back what is there anyway.
    if (journaled && !retireJournal(io, report.journalPath, journalFile.release(),
                                    options.sync && options.syncJournalRemoval))
        return failChange(change, std::move(report), RomError::JournalFailed, last, errno);
    // The journal's removal is not flushed: it would cost a third sync on every change, and a
    // journal that a power loss brings back finds every range as the change left it, so the
    // next change keeps the change and deletes the journal (rule J2). The bytes are on the
    // disk and checked: what close says now changes nothing about them.
    return report;
}

RomReport writeRom(std::span<const RomWrite> writes, const RomWriteOptions& options)
{
    std::vector<std::array<std::uint8_t, 4>> values;
    std::vector<RomBytes> ranges;
    values.reserve(writes.size());
    ranges.reserve(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (writes[i].byteCount < 1 || writes[i].byteCount > 4) {
            RomReport report = freshReport(options.path, writes.size());
            report.error = RomError::BadByteCount;
            report.failedWrite = i;
            report.failedOffset = writes[i].offset;
            return report;
        }
        values.push_back(bytesOf(writes[i]));
    }
    for (std::size_t i = 0; i < writes.size(); ++i)
        ranges.push_back({writes[i].offset, std::span(values[i]).first(
                                                static_cast<std::size_t>(writes[i].byteCount))});

    RomReport report = writeRomBytes(ranges, options);
    report.changes.reserve(report.rangeChanges.size());
    for (const RomRangeChange range : report.rangeChanges) {
        RomChange change{range.offset, static_cast<std::int32_t>(range.before.size()), {}, {}};
        std::copy(range.before.begin(), range.before.end(), change.before.begin());
        std::copy(range.after.begin(), range.after.end(), change.after.begin());
        report.changes.push_back(change);
    }
    report.rangeChanges = {};
    return report;
}

RomReport recoverRom(const RomWriteOptions& options)
{
    FileIo& io = options.io ? *options.io : systemFileIo();
    const ProgressEnds progressEnds(options.progress);
    RomReport report = freshReport(options.path, 0);
    int fd = -1;
    RomFileStatus status;
    const bool opened = openForChange(io, options, fd, status, report);
    const ClosedOnExit file(io, fd);
    RomWriteOptions recovery = options;
    recovery.acceptEarlierJournal = true;
    if (opened)
        recoverJournal(io, fd, status, recovery, report);
    return report;
}

RomReport discardJournal(const RomWriteOptions& options)
{
    FileIo& io = options.io ? *options.io : systemFileIo();
    RomReport report = freshReport(options.path, 0);
    int fd = -1;
    RomFileStatus status;
    const bool opened = openForChange(io, options, fd, status, report);
    const ClosedOnExit file(io, fd);
    if (!opened)
        return report;
    JournalFile found = readJournal(io, report.journalPath, status);
    JournalJudgement judgement;
    judgement.file = found.file;
    report.journalFileSize = found.file.size;
    switch (found.kind) {
    case JournalKind::None:
        return report;
    case JournalKind::Unreadable: {
        // A file of the user's own goes even unread: what it is, is said.
        RomFileStatus name;
        if (io.linkStatus(report.journalPath, name) != 0 || !name.regularFile ||
            (name.ownerKnown && name.owner != io.currentUser())) {
            report.error = RomError::RecoveryFailed;
            report.systemError = found.systemError;
            report.journalUnread = JournalUnread::Journal;
            return report;
        }
        report.journalUnread = JournalUnread::Journal;
        report.systemError = found.systemError;
        report.journalFileSize = name.size;
        break;
    }
    case JournalKind::Foreign:
        report.journalTrouble = found.trouble;
        report.journalOwner = found.owner;
        // Any regular file of the user's: it is theirs to delete, and they asked.
        if (!found.usersOwn) {
            report.error = RomError::ForeignJournal;
            return report;
        }
        break;
    case JournalKind::Whole: {
        judgement.journal = found.journal;
        // A journal whose change a change would put back (rule J2): without it the ROM stays
        // part old, part new, which only a user who says so gets. One of the earliest format
        // cannot show that it can be put back, and goes on the word --discard gives.
        if (judgeJournal(io, fd, status, report.journalPath, false).verdict !=
            JournalVerdict::PutBack)
            break;
        report.halfChangedBytes = bytesUnlikeOld(io, fd, *found.journal);
        if (report.halfChangedBytes < 0) {
            report.error = RomError::RecoveryFailed;
            report.systemError = errno;
            report.journalUnread = JournalUnread::Rom;
            return report;
        }
        if (!options.leaveHalfChanged) {
            report.error = RomError::LeavesHalfChanged;
            report.journalWrites = found.journal->ranges.size();
            report.journalHeld = std::move(found.journal);
            return report;
        }
        break;
    }
    case JournalKind::Torn:
        break;
    }
    report.journalHeld = std::move(found.journal);
    report.journalWrites = report.journalHeld ? report.journalHeld->ranges.size() : 0;
    letFoundJournalGo(io, options.sync, JournalFound::Discarded, judgement, report);
    return report;
}

RomReport lookAtJournal(const std::string& path, FileIo* io)
{
    FileIo& files = io ? *io : systemFileIo();
    RomReport report = freshReport(path, 0);
    const int fd = files.openForReading(path);
    const ClosedOnExit file(files, fd);
    RomFileStatus status;
    // A ROM that cannot be looked at has its own message wherever it is read.
    if (fd < 0 || files.status(fd, status) != 0 || !status.regularFile)
        return report;
    reportWaitingJournal(files, fd, status, report);
    return report;
}

std::string recoverCommand(const std::string& path, bool discard)
{
    std::string command = "vornic-patch recover";
    // The command may be run from another folder than the one the path is relative to.
    if (path != kRomFileName)
        command += " --rom " + asOneWord(printableName(fullPath(path)));
    return discard ? command + " --discard" : command;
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
