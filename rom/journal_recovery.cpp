#include "rom/journal_recovery.h"

#include "checksum/checksums.h"
#include "rom/rom_transfer.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace VornicEditor
{
namespace
{

JournalJudgement refused(RomError error, const JournalFile& file)
{
    JournalJudgement judgement;
    judgement.verdict = JournalVerdict::Refuse;
    judgement.refusal = error;
    judgement.trouble = file.trouble;
    judgement.systemError = file.systemError;
    judgement.owner = file.owner;
    judgement.journal = file.journal;
    judgement.file = file.file;
    return judgement;
}

// What the bytes of a journal's ranges say of the interrupted change (rule J2).
enum class RangeState {
    Unreadable, // errno says why
    Changed,    // some byte holds neither its old byte nor a new one: changed since
    Mixed,      // old and new bytes: the change was cut short
    Landed,     // every range holds what the change left there
};

// One read per cluster of overlapping ranges: every byte must hold its old byte or a new
// byte of a range that writes it; when each holds the byte the last write there put, the
// change landed. A journal of the earliest format has no new bytes and never landed.
RangeState stateOfRanges(FileIo& io, int fd, const Journal& journal)
{
    const std::vector<RangeExtent> extents = journal.extents();
    const RangeClusters plan = clustersOf(extents);
    std::vector<std::uint8_t> now, landed;
    std::vector<bool> explained;
    bool allLanded = !journal.newBytes.empty();
    for (const RangeCluster& cluster : plan.clusters) {
        now.resize(static_cast<std::size_t>(cluster.end - cluster.start));
        if (!readFully(io, fd, now.data(), now.size(), cluster.start))
            return RangeState::Unreadable;
        explained.assign(now.size(), false);
        landed = now;
        for (const std::size_t index : plan.membersOf(cluster)) {
            const JournalRange& range = journal.ranges[index];
            const auto old = journal.oldOf(range);
            const auto written = journal.newOf(range);
            const auto base = static_cast<std::size_t>(range.offset - cluster.start);
            for (std::size_t i = 0; i < old.size(); ++i) {
                const std::uint8_t byte = now[base + i];
                if (byte == old[i] || (!written.empty() && byte == written[i]))
                    explained[base + i] = true;
            }
            if (!written.empty())
                std::copy(written.begin(), written.end(), landed.begin() + std::ptrdiff_t(base));
        }
        if (std::find(explained.begin(), explained.end(), false) != explained.end())
            return RangeState::Changed;
        allLanded = allLanded && landed == now;
    }
    return allLanded ? RangeState::Landed : RangeState::Mixed;
}

JournalJudgement withVerdict(JournalVerdict verdict, const JournalFile& file)
{
    JournalJudgement judgement;
    judgement.verdict = verdict;
    judgement.journal = file.journal;
    judgement.file = file.file;
    return judgement;
}

JournalJudgement unreadableRom(const JournalFile& file, int reason)
{
    JournalJudgement judgement = refused(RomError::RecoveryFailed, file);
    judgement.systemError = reason;
    judgement.unread = JournalUnread::Rom;
    return judgement;
}

} // namespace

JournalJudgement judgeJournal(FileIo& io, int fd, const RomFileStatus& rom,
                              const std::string& journalPath, bool acceptEarlierFormat)
{
    const JournalFile file = readJournal(io, journalPath, rom);
    switch (file.kind) {
    case JournalKind::None:
        return {};
    case JournalKind::Torn: {
        JournalJudgement judgement;
        judgement.verdict = JournalVerdict::Delete;
        return judgement;
    }
    case JournalKind::Unreadable: {
        JournalJudgement judgement = refused(RomError::RecoveryFailed, file);
        judgement.unread = JournalUnread::Journal;
        return judgement;
    }
    case JournalKind::Foreign:
        return refused(RomError::ForeignJournal, file);
    case JournalKind::Whole:
        break;
    }
    const Journal& journal = *file.journal;
    const bool fits =
        std::all_of(journal.ranges.begin(), journal.ranges.end(),
                    [&](const JournalRange& r) { return r.offset + r.length <= rom.size; });
    // Rule J7: a journal that keeps the ROM's CRC-32 knows the ROM by its bytes, wherever the
    // file now is; one without it only by the file's place on the disk.
    const bool carried = journal.rom != identityOf(rom);
    if ((carried && (journal.version < 3 || journal.rom.size != rom.size)) || !fits) {
        JournalJudgement judgement = refused(RomError::ForeignJournal, file);
        judgement.trouble = JournalTrouble::OtherRom;
        return judgement;
    }
    if (journal.version == 1) {
        if (!acceptEarlierFormat)
            return refused(RomError::EarlierJournal, file);
        return withVerdict(JournalVerdict::PutBack, file);
    }
    const RangeState state = stateOfRanges(io, fd, journal);
    switch (state) {
    case RangeState::Unreadable:
        return unreadableRom(file, errno);
    case RangeState::Changed:
        return refused(RomError::RomChangedSince, file);
    case RangeState::Landed:
        if (!carried)
            return withVerdict(JournalVerdict::Keep, file);
        break;
    case RangeState::Mixed:
        break;
    }
    // The format before had no CRC-32: its journals go back on rule J2 alone, as they did.
    if (journal.version >= 3) {
        std::uint32_t before = 0;
        if (!romChecksum(io, fd, rom.size, &journal, before))
            return unreadableRom(file, errno);
        if (before != journal.romChecksum) {
            JournalJudgement judgement = refused(RomError::RomChangedSince, file);
            judgement.checksumDiffers = true;
            return judgement;
        }
    }
    return withVerdict(state == RangeState::Landed ? JournalVerdict::Keep : JournalVerdict::PutBack,
                       file);
}

bool romChecksum(FileIo& io, int fd, std::int64_t size, const Journal* journal,
                 std::uint32_t& checksum)
{
    // Small beside what a change holds, and as fast per byte as a larger piece.
    constexpr std::size_t kPiece = std::size_t{64} * 1024;
    std::vector<std::uint8_t> piece;
    std::uint32_t crc = 0;
    const auto add = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t at = from; at < to;) {
            piece.resize(static_cast<std::size_t>(std::min<std::int64_t>(to - at, kPiece)));
            if (!readFully(io, fd, piece.data(), piece.size(), at))
                return false;
            crc = crc32Of(piece, crc);
            at += static_cast<std::int64_t>(piece.size());
        }
        return true;
    };
    std::int64_t done = 0;
    if (journal) {
        // Between clusters the file's own bytes; in a cluster the old bytes of its ranges,
        // which agree where they overlap (rule J5). Its ranges cover every byte of it, so the
        // file's own bytes there are not read.
        const std::vector<RangeExtent> extents = journal->extents();
        const RangeClusters plan = clustersOf(extents);
        for (const RangeCluster& cluster : plan.clusters) {
            if (!add(done, cluster.start))
                return false;
            piece.resize(static_cast<std::size_t>(cluster.end - cluster.start));
            for (const std::size_t index : plan.membersOf(cluster)) {
                const JournalRange& range = journal->ranges[index];
                const auto old = journal->oldOf(range);
                std::copy(old.begin(), old.end(),
                          piece.begin() + std::ptrdiff_t(range.offset - cluster.start));
            }
            crc = crc32Of(piece, crc);
            done = cluster.end;
        }
    }
    if (!add(done, size))
        return false;
    checksum = crc;
    return true;
}

bool putBack(FileIo& io, int fd, const Journal& journal, std::size_t rangeCount, bool sync,
             RomProgress* progress)
{
    const auto ranges = std::span(journal.ranges).first(rangeCount);
    ProgressSteps steps(progress, RomStage::PuttingBack, ranges.size());
    bool ok = true;
    for (const JournalRange& range : ranges) {
        const auto old = journal.oldOf(range);
        ok = writeFully(io, fd, old.data(), old.size(), range.offset) && ok;
        steps.advance(1);
    }
    if (sync)
        ok = io.sync(fd) == 0 && ok;
    std::vector<std::uint8_t> now;
    for (const JournalRange& range : ranges) {
        if (!ok)
            break;
        const auto old = journal.oldOf(range);
        now.resize(old.size());
        ok = readFully(io, fd, now.data(), now.size(), range.offset) &&
             std::equal(now.begin(), now.end(), old.begin());
    }
    return ok;
}

std::int64_t bytesUnlikeOld(FileIo& io, int fd, const Journal& journal)
{
    const std::vector<RangeExtent> extents = journal.extents();
    const RangeClusters plan = clustersOf(extents);
    std::vector<std::uint8_t> now, old;
    std::int64_t unlike = 0;
    for (const RangeCluster& cluster : plan.clusters) {
        now.resize(static_cast<std::size_t>(cluster.end - cluster.start));
        if (!readFully(io, fd, now.data(), now.size(), cluster.start))
            return -1;
        old = now;
        for (const std::size_t index : plan.membersOf(cluster)) {
            const JournalRange& range = journal.ranges[index];
            const auto before = journal.oldOf(range);
            std::copy(before.begin(), before.end(),
                      old.begin() + std::ptrdiff_t(range.offset - cluster.start));
        }
        for (std::size_t i = 0; i < now.size(); ++i)
            unlike += now[i] != old[i] ? 1 : 0;
    }
    return unlike;
}

void applyOldBytes(const Journal& journal, std::int64_t offset, std::span<std::uint8_t> bytes)
{
    const std::int64_t end = offset + std::int64_t(bytes.size());
    for (const JournalRange& range : journal.ranges) {
        const std::int64_t from = std::max(offset, range.offset);
        const std::int64_t to = std::min(end, range.offset + range.length);
        const auto old = journal.oldOf(range);
        for (std::int64_t at = from; at < to; ++at)
            bytes[static_cast<std::size_t>(at - offset)] =
                old[static_cast<std::size_t>(at - range.offset)];
    }
}

} // namespace VornicEditor
