/*
 * Checks the ranges, opens the ROM for reading, compares the ranges with its size, and only then
 * reads them one by one. When the view asks for it, a waiting journal's old bytes are laid over
 * the result in memory. Failures in readRom leave through failed(), so a caller gets either one
 * entry per range or none. The message is built later from the fields kept in the result, with
 * refusalText supplying the reasons shared with the writer.
 */
#include "rom/rom_reading.h"

#include "rom/journal_recovery.h"
#include "rom/rom_transfer.h"
#include "text/display_text.h"

#include <algorithm>
#include <cerrno>

namespace VornicEditor
{
namespace
{

// Works on a copy, keeping the path and the sizes learned so far for message(), and drops the
// ranges read before the failure so that nobody takes them for a full answer.
RomRead failed(RomRead read, RomError error, std::int32_t offset, int systemError)
{
    read.error = error;
    read.failedOffset = offset;
    read.systemError = systemError;
    read.bytes.clear();
    return read;
}

} // namespace

RomRead readRom(std::span<const RomRange> ranges, const std::string& path, FileIo* io, RomView view)
{
    FileIo& files = io ? *io : systemFileIo();
    RomRead read;
    read.path = path;
    for (const RomRange& range : ranges) {
        // Each range is read into an array of 4 bytes, so a larger count would write past its end.
        if (range.byteCount < 1 || range.byteCount > 4)
            return failed(read, RomError::BadByteCount, range.offset, 0);
        if (range.offset < 0)
            return failed(read, RomError::NegativeOffset, range.offset, 0);
        // The sum is made in 64 bits, as an offset near the 32-bit maximum would overflow. Ranges
        // of 4 bytes at 0x10 and 2 bytes at 0x20 need 0x22 bytes.
        read.neededSize =
            std::max<std::int64_t>(read.neededSize, std::int64_t{range.offset} + range.byteCount);
    }

    const int fd = files.openForReading(path);
    if (fd < 0) {
        // Saved at once, since copying the result for failed() allocates and may change errno.
        const int reason = errno;
        return failed(read, RomError::CannotOpen, 0, reason);
    }
    // A failed close loses nothing that was only read.
    const ClosedOnExit file(files, fd);

    RomFileStatus status;
    if (files.status(fd, status) != 0) {
        const int reason = errno;
        return failed(read, RomError::StatusFailed, 0, reason);
    }
    if (!status.regularFile)
        return failed(read, RomError::NotRegularFile, 0, 0);
    read.fileSize = status.size;
    for (const RomRange& range : ranges) {
        if (std::int64_t{range.offset} + range.byteCount > status.size)
            return failed(read, RomError::TooSmall, range.offset, 0);
    }

    read.bytes.reserve(ranges.size());
    for (const RomRange& range : ranges) {
        std::array<std::uint8_t, 4> bytes{};
        // EIO when the file shrank after the size check.
        if (!readFully(files, fd, bytes.data(), static_cast<std::size_t>(range.byteCount),
                       range.offset)) {
            const int reason = errno;
            return failed(read, RomError::ReadFailed, range.offset, reason);
        }
        read.bytes.push_back(bytes);
    }
    if (view == RomView::AfterRecovery && !ranges.empty()) {
        // Only the verdict PutBack alters the bytes. With any other one the caller gets what the
        // file holds now, without an error and with journalApplied false.
        const JournalJudgement waiting =
            judgeJournal(files, fd, status, journalPathFor(path), false);
        if (waiting.verdict == JournalVerdict::PutBack) {
            for (std::size_t i = 0; i < ranges.size(); ++i)
                applyOldBytes(
                    *waiting.journal, ranges[i].offset,
                    std::span(read.bytes[i]).first(static_cast<std::size_t>(ranges[i].byteCount)));
            read.journalApplied = true;
        }
    }
    return read;
}

std::string RomRead::message() const
{
    if (ok())
        return {};
    std::string text = "Cannot read " + printableName(path) + ":\n";
    const std::string reason = systemError != 0 ? systemErrorText(systemError) : std::string();
    switch (error) {
    case RomError::None:
        break;
    case RomError::BadByteCount:
    case RomError::NegativeOffset:
    case RomError::CannotOpen:
    case RomError::StatusFailed:
    case RomError::NotRegularFile:
    case RomError::TooSmall:
        text += refusalText(error, "read", path, systemError, fileSize, neededSize);
        break;
    case RomError::ReadFailed:
        text += "Reading the bytes at " + hexOffset(failedOffset) + " failed: " + reason + ".";
        break;
    case RomError::WriteFailed:
    case RomError::SyncFailed:
    case RomError::CloseFailed:
    case RomError::Busy:
    case RomError::ForeignJournal:
    case RomError::RecoveryFailed:
    case RomError::FileChanged:
    case RomError::JournalFailed:
    case RomError::Unexpected:
    case RomError::FoundJournalStays:
    case RomError::RomChangedSince:
    case RomError::EarlierJournal:
    case RomError::ChangeTooLarge:
    case RomError::ChecksumFailed:
    case RomError::LeavesHalfChanged:
        break; // reading never meets these
    }
    return text;
}

} // namespace VornicEditor
