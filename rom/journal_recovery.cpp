#include "rom/journal_recovery.h"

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
    return judgement;
}

JournalJudgement toPutBack(const JournalFile& file)
{
    JournalJudgement judgement;
    judgement.verdict = JournalVerdict::PutBack;
    judgement.journal = file.journal;
    return judgement;
}

// Rule J2: every byte holds its old byte or a new byte of a range that writes it. One read
// per cluster of overlapping ranges. -1 with errno set when the file cannot be read.
int holdsOldOrNewBytes(RomIo& io, int fd, const Journal& journal)
{
    const std::vector<RangeExtent> extents = journal.extents();
    const RangeClusters plan = clustersOf(extents);
    std::vector<std::uint8_t> now;
    std::vector<bool> explained;
    for (const RangeCluster& cluster : plan.clusters) {
        now.resize(static_cast<std::size_t>(cluster.end - cluster.start));
        if (!readFully(io, fd, now.data(), now.size(), cluster.start))
            return -1;
        explained.assign(now.size(), false);
        for (const std::size_t index : plan.membersOf(cluster)) {
            const JournalRange& range = journal.ranges[index];
            const auto old = journal.oldOf(range);
            const auto written = journal.newOf(range);
            const auto base = static_cast<std::size_t>(range.offset - cluster.start);
            for (std::size_t i = 0; i < old.size(); ++i) {
                const std::uint8_t byte = now[base + i];
                if (byte == old[i] || byte == written[i])
                    explained[base + i] = true;
            }
        }
        if (std::find(explained.begin(), explained.end(), false) != explained.end())
            return 0;
    }
    return 1;
}

} // namespace

JournalJudgement judgeJournal(RomIo& io, int fd, const RomFileStatus& rom,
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
    case JournalKind::Unreadable:
        return refused(RomError::RecoveryFailed, file);
    case JournalKind::Foreign:
        return refused(RomError::ForeignJournal, file);
    case JournalKind::Whole:
        break;
    }
    const Journal& journal = *file.journal;
    const bool fits =
        std::all_of(journal.ranges.begin(), journal.ranges.end(),
                    [&](const JournalRange& r) { return r.offset + r.length <= rom.size; });
    if (journal.rom != identityOf(rom) || !fits) {
        JournalJudgement judgement = refused(RomError::ForeignJournal, file);
        judgement.trouble = JournalTrouble::OtherRom;
        return judgement;
    }
    if (journal.version == 1) {
        if (!acceptEarlierFormat)
            return refused(RomError::EarlierJournal, file);
        return toPutBack(file);
    }
    switch (holdsOldOrNewBytes(io, fd, journal)) {
    case -1: {
        JournalJudgement judgement = refused(RomError::RecoveryFailed, file);
        judgement.systemError = errno;
        return judgement;
    }
    case 0:
        return refused(RomError::RomChangedSince, file);
    default:
        return toPutBack(file);
    }
}

bool putBack(RomIo& io, int fd, const Journal& journal, std::size_t rangeCount, bool sync)
{
    const auto ranges = std::span(journal.ranges).first(rangeCount);
    bool ok = true;
    for (const JournalRange& range : ranges) {
        const auto old = journal.oldOf(range);
        ok = writeFully(io, fd, old.data(), old.size(), range.offset) && ok;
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
