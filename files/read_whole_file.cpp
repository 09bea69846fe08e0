#include "files/read_whole_file.h"

#include "files/utf8_path.h"
#include "rom/file_io.h"
#include "rom/image_buffer.h"
#include "rom/rom_transfer.h"
#include "rom/shared_folder_links.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace VornicEditor
{
namespace
{

// The system's wording, as the ROM writer's messages give it, where the library reports an
// errno value; its own text otherwise.
std::string reasonOf(const std::error_code& error, const std::string& path)
{
    return error.category() == std::generic_category()
               ? fileErrorText(error.value(), path, FileAccess::Read)
               : error.message();
}

} // namespace

FileInPieces::FileInPieces(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(diskPath(path), error);
    if (error) {
        error_ = reasonOf(error, path);
        return;
    }
    if (fs::is_directory(status)) {
        error_ = "It is a directory";
        return;
    }
    if (!fs::is_regular_file(status)) {
        error_ = "It is not a regular file";
        return;
    }

    // Through the writer's file calls, which take UTF-8 names on every system.
    FileIo& io = systemFileIo();
    fd_ = io.openForReading(path);
    if (fd_ < 0) {
        const int reason = errno;
        const std::string link = reason == EACCES ? foreignLinkOn(path) : std::string();
        error_ = link.empty() ? fileErrorText(reason, path, FileAccess::Read) : link;
        return;
    }
    RomFileStatus opened;
    if (io.status(fd_, opened) != 0)
        error_ = systemErrorText(errno);
    else if (!opened.regularFile) // replaced by something else since the look above
        error_ = "It is not a regular file";
    else
        size_ = opened.size;
}

FileInPieces::~FileInPieces()
{
    if (fd_ >= 0)
        systemFileIo().close(fd_);
}

std::int64_t FileInPieces::read(std::span<std::uint8_t> buffer)
{
    if (!error_.empty())
        return -1;
    FileIo& io = systemFileIo();
    const std::int64_t left = size_ - done_;
    if (left == 0) {
        std::uint8_t extra = 0;
        if (io.readAt(fd_, &extra, 1, size_) > 0) {
            error_ = "The file grew while it was read";
            return -1;
        }
        return 0;
    }
    const auto count =
        static_cast<std::size_t>(std::min<std::int64_t>(left, std::int64_t(buffer.size())));
    bool endedEarly = false;
    if (!readFully(io, fd_, buffer.data(), count, done_, &endedEarly)) {
        error_ = endedEarly ? "The file ended early" : systemErrorText(errno);
        return -1;
    }
    done_ += static_cast<std::int64_t>(count);
    return static_cast<std::int64_t>(count);
}

WholeFileRead readWholeFile(const std::string& path)
{
    WholeFileRead result;
    FileInPieces file(path);
    resizeImageBuffer(result.bytes, static_cast<std::size_t>(file.size()));
    // One piece of the whole size, then the look past the end that tells a file that grew.
    std::span<std::uint8_t> rest(result.bytes);
    for (std::int64_t n; (n = file.read(rest)) != 0;) {
        if (n < 0) {
            result.error = file.error();
            result.bytes.clear();
            break;
        }
        rest = rest.subspan(static_cast<std::size_t>(n));
    }
    return result;
}

} // namespace VornicEditor
