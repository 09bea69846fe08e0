#include "rom_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace VornicEditor
{
namespace
{

// Writes all count bytes, going on after a short write; a write that makes no progress
// counts as a full disk.
bool writeFully(RomIo& io, int fd, const std::uint8_t* bytes, std::size_t count,
                std::int64_t offset, bool& wroteSomething)
{
    while (count > 0) {
        const std::int64_t n = io.writeAt(fd, bytes, count, offset);
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        wroteSomething = true;
        bytes += n;
        count -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool readFully(RomIo& io, int fd, std::uint8_t* buffer, std::size_t count, std::int64_t offset)
{
    while (count > 0) {
        const std::int64_t n = io.readAt(fd, buffer, count, offset);
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO; // the file shrank under us after the size check
            return false;
        }
        buffer += n;
        count -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// Puts back the old bytes of changes[0, count), newest first, so that overlapping writes
// unwind to the bytes that stood before the first of them.
bool putBack(RomIo& io, int fd, const std::vector<RomChange>& changes, std::size_t count, bool sync)
{
    bool ok = true;
    for (std::size_t i = count; i-- > 0;) {
        bool ignored = false;
        const RomChange& c = changes[i];
        ok = writeFully(io, fd, c.before.data(), static_cast<std::size_t>(c.byteCount), c.offset,
                        ignored) &&
             ok;
    }
    if (sync)
        ok = io.sync(fd) == 0 && ok;
    return ok;
}

// Closes the descriptor on every path out of writeRom that did not close it itself.
class OpenFile final
{
public:
    OpenFile(RomIo& io, int fd) : io_(io), fd_(fd) {}
    ~OpenFile()
    {
        if (fd_ >= 0)
            io_.close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }
    int close()
    {
        const int rc = io_.close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    RomIo& io_;
    int fd_;
};

RomReport failed(RomReport report, RomError error, std::span<const RomWrite> writes,
                 std::size_t index, int systemError)
{
    report.error = error;
    report.failedWrite = index;
    report.failedOffset = writes[index].offset;
    report.systemError = systemError;
    return report;
}

} // namespace

std::string hexOffset(std::int64_t offset)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(offset));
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

    const int fd = io.openExisting(options.path);
    if (fd < 0) {
        const int reason = errno;
        return failed(report, RomError::CannotOpen, writes, 0, reason);
    }
    OpenFile file(io, fd);

    RomFileStatus status;
    if (io.status(fd, status) != 0) {
        const int reason = errno;
        return failed(report, RomError::StatusFailed, writes, 0, reason);
    }
    if (!status.regularFile)
        return failed(report, RomError::NotRegularFile, writes, 0, 0);
    report.fileSize = status.size;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (std::int64_t{writes[i].offset} + writes[i].byteCount > status.size)
            return failed(report, RomError::TooSmall, writes, i, 0);
    }
    // Bytes that another program changed since the caller saw them refuse the whole change.
    for (std::size_t i = 0; i < options.expectedBefore.size() && i < writes.size(); ++i) {
        std::array<std::uint8_t, 4> now{};
        const auto count = static_cast<std::size_t>(writes[i].byteCount);
        if (!readFully(io, fd, now.data(), count, writes[i].offset)) {
            const int reason = errno;
            return failed(report, RomError::ReadFailed, writes, i, reason);
        }
        if (!std::equal(now.begin(), now.begin() + count, options.expectedBefore[i].begin()))
            return failed(report, RomError::Unexpected, writes, i, 0);
    }

    report.changes.reserve(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const RomWrite& w = writes[i];
        RomChange change{w.offset, w.byteCount, {}, bytesOf(w)};
        const auto count = static_cast<std::size_t>(w.byteCount);
        if (!readFully(io, fd, change.before.data(), count, w.offset)) {
            const int reason = errno;
            report = failed(std::move(report), RomError::ReadFailed, writes, i, reason);
            if (report.touchedFile)
                report.restored = putBack(io, fd, report.changes, i, options.sync);
            return report;
        }
        report.changes.push_back(change);
        if (options.dryRun)
            continue;
        bool wroteSomething = false;
        if (!writeFully(io, fd, change.after.data(), count, w.offset, wroteSomething)) {
            const int reason = errno;
            report = failed(std::move(report), RomError::WriteFailed, writes, i, reason);
            report.touchedFile = report.touchedFile || wroteSomething;
            if (report.touchedFile)
                report.restored = putBack(io, fd, report.changes, i + 1, options.sync);
            return report;
        }
        report.touchedFile = true;
    }

    if (!options.dryRun && options.sync && io.sync(fd) != 0) {
        const int reason = errno;
        report = failed(std::move(report), RomError::SyncFailed, writes, writes.size() - 1, reason);
        report.restored = putBack(io, fd, report.changes, report.changes.size(), true);
        return report;
    }

    if (file.close() != 0) {
        const int reason = errno;
        report =
            failed(std::move(report), RomError::CloseFailed, writes, writes.size() - 1, reason);
        if (report.touchedFile) {
            // The descriptor is gone: put the bytes back through a fresh one.
            const int again = io.openExisting(options.path);
            report.restored = again >= 0;
            if (again >= 0) {
                OpenFile reopened(io, again);
                report.restored =
                    putBack(io, again, report.changes, report.changes.size(), options.sync) &&
                    reopened.close() == 0;
            }
        }
        return report;
    }
    return report;
}

std::string RomReport::message() const
{
    if (ok())
        return {};
    std::string text = "Cannot write " + path + ":\n";
    const std::string reason = systemError != 0 ? systemErrorText(systemError) : std::string();
    const std::string where = writeCount > 1 ? " (write " + std::to_string(failedWrite + 1) +
                                                   " of " + std::to_string(writeCount) + ")"
                                             : std::string();
    switch (error) {
    case RomError::None:
        break;
    case RomError::BadByteCount:
        text += "A write must have 1 to 4 bytes.";
        break;
    case RomError::NegativeOffset:
        text += "A write cannot start before the beginning of the file.";
        break;
    case RomError::CannotOpen:
    case RomError::StatusFailed:
        text += reason + ".";
        break;
    case RomError::NotRegularFile:
        text += "It is not a regular file.";
        break;
    case RomError::TooSmall:
        text += "The file has " + std::to_string(fileSize) + " bytes, but the patch writes up to " +
                hexOffset(neededSize - 1) + ". " + path +
                " is smaller than the patch needs and may not be the right ROM image.";
        break;
    case RomError::ReadFailed:
        text +=
            "Reading the bytes at " + hexOffset(failedOffset) + where + " failed: " + reason + ".";
        break;
    case RomError::WriteFailed:
        text += "Writing at " + hexOffset(failedOffset) + where + " failed: " + reason + ".";
        break;
    case RomError::SyncFailed:
        text += "Saving the changes to the disk failed: " + reason + ".";
        break;
    case RomError::CloseFailed:
        text += "Closing the file failed: " + reason + ".";
        break;
    case RomError::Unexpected:
        text += "The bytes at " + hexOffset(failedOffset) + where +
                " are not the ones the change expects: another program has changed " + path +
                " since.";
        break;
    }
    if (!touchedFile)
        text += "\nNothing was written.";
    else if (restored)
        text += "\nThe bytes already changed were put back: the file is as it was.";
    else
        text += "\nThe bytes already changed could not all be put back: " + path +
                " may be damaged. Restore it from a copy.";
    return text;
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
