#include "files/read_whole_file.h"

#include "files/utf8_path.h"
#include "rom/rom_io.h"
#include "rom/rom_transfer.h"
#include "rom/shared_folder_links.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace VornicEditor
{
namespace
{

// The system's wording, as the ROM writer's messages give it, where the library reports an
// errno value; its own text otherwise.
std::string reasonOf(const std::error_code& error)
{
    return error.category() == std::generic_category() ? systemErrorText(error.value())
                                                       : error.message();
}

} // namespace

WholeFileRead readWholeFile(const std::string& path)
{
    namespace fs = std::filesystem;
    WholeFileRead result;
    std::error_code error;
    const fs::file_status status = fs::status(diskPath(path), error);
    if (error) {
        result.error = reasonOf(error);
        return result;
    }
    if (fs::is_directory(status)) {
        result.error = "It is a directory";
        return result;
    }
    if (!fs::is_regular_file(status)) {
        result.error = "It is not a regular file";
        return result;
    }

    // Through the writer's file calls, which take UTF-8 names on every system.
    RomIo& io = systemRomIo();
    const int fd = io.openForReading(path);
    const ClosedOnExit file(io, fd);
    if (fd < 0) {
        const int reason = errno;
        const std::string link = reason == EACCES ? foreignLinkOn(path) : std::string();
        result.error = link.empty() ? systemErrorText(reason) : link;
        return result;
    }
    RomFileStatus opened;
    if (io.status(fd, opened) != 0) {
        result.error = systemErrorText(errno);
        return result;
    }
    if (!opened.regularFile) { // replaced by something else since the look above
        result.error = "It is not a regular file";
        return result;
    }
    result.bytes.resize(static_cast<std::size_t>(opened.size));
    bool endedEarly = false;
    if (!readFully(io, fd, result.bytes.data(), result.bytes.size(), 0, &endedEarly))
        // A file that shrank while it was read would give checksums of neither version.
        result.error = endedEarly ? "The file ended early" : systemErrorText(errno);
    std::uint8_t extra = 0;
    if (result.ok() && io.readAt(fd, &extra, 1, opened.size) > 0)
        result.error = "The file grew while it was read";
    if (!result.ok())
        result.bytes.clear();
    return result;
}

} // namespace VornicEditor
