#include "cli/whole_file.h"

#include "cli/utf8_path.h"
#include "patch/rom_reading.h"
#include "rom/rom_transfer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace VornicEditor::Cli
{
namespace
{

namespace fs = std::filesystem;

// Links chained deeper than this are a loop, as the system itself would say.
constexpr int kMostLinksFollowed = 40;
constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kWritableByAll = 0002;

// Why the system would not follow this link for the user, or empty when it would: a link in
// a sticky folder that everyone may write (such as /tmp) is followed only for its owner, or
// when it belongs to the folder's owner. Another user's link there could send the file
// anywhere the user may write.
std::string linkTheSystemRefuses(RomIo& io, const fs::path& link, const RomFileStatus& status)
{
    const fs::path folder = link.has_parent_path() ? link.parent_path() : fs::path(".");
    RomFileStatus shared;
    if (!status.ownerKnown || io.statusOfPath(utf8FromPath(folder), shared) != 0 ||
        (shared.permissions & (kSticky | kWritableByAll)) != (kSticky | kWritableByAll) ||
        status.owner == io.currentUser() || status.owner == shared.owner)
        return {};
    return printableName(utf8FromPath(link)) + " is a symbolic link of the user " +
           printableName(userName(status.owner)) + " in the shared folder " +
           printableName(utf8FromPath(folder)) +
           ", which the system does not follow for other users";
}

// The file the path ends at once every symbolic link on the way is followed, even when that
// file does not exist yet: replacing it keeps the links pointing at the new bytes. Only
// links the system itself would follow are: refusal says why not.
fs::path followLinks(RomIo& io, fs::path path, std::string& refusal, std::error_code& error)
{
    for (int i = 0; i < kMostLinksFollowed; ++i) {
        RomFileStatus status;
        // A name that is not there yet is no error: the file is about to be made.
        if (io.linkStatus(utf8FromPath(path), status) != 0 || !status.symbolicLink)
            return path;
        refusal = linkTheSystemRefuses(io, path, status);
        if (!refusal.empty())
            return path;
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return path;
}

// 0666 less the umask: the permission bits any new file of the user's gets.
constexpr int kNewFilePermissions = 0666;

// A new file with a short name in the directory of target, so that the rename stays within
// one file system and a name near the system's limit still leaves room for it.
int createTemporaryBeside(RomIo& io, const fs::path& target, fs::path& temporary)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, ".vp%06X.tmp", static_cast<unsigned>(random() & 0xFFFFFF));
        temporary = target.parent_path() / name;
        const int fd = io.createExclusive(utf8FromPath(temporary), kNewFilePermissions);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Messages name the ROM by its absolute path, whatever path the user gave.
std::string absoluteName(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(pathFromUtf8(path), error);
    return error ? path : utf8FromPath(absolute);
}

// Why target must not be written over, or empty when it may be.
std::string refusalOf(RomIo& io, const fs::path& target, const std::string& romPath)
{
    RomFileStatus existing, rom;
    if (io.statusOfPath(utf8FromPath(target), existing) != 0)
        return {}; // nothing there yet, or nothing the rename would not also meet
    if (!existing.regularFile)
        return "it is not a regular file";
    if (!romPath.empty() && io.statusOfPath(romPath, rom) == 0 &&
        (existing.device != 0 || existing.inode != 0) && existing.device == rom.device &&
        existing.inode == rom.inode)
        return "it is the ROM image " + printableName(absoluteName(romPath));
    return {};
}

} // namespace

FileResult writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                          const std::string& romPath, RomIo& io)
{
    std::error_code linkError;
    std::string refusal;
    const fs::path target = followLinks(io, pathFromUtf8(path), refusal, linkError);
    if (!refusal.empty())
        return {refusal};
    if (linkError)
        return {linkError.message()};
    if (refusal = refusalOf(io, target, romPath); !refusal.empty())
        return {refusal};

    fs::path temporary;
    const int fd = createTemporaryBeside(io, target, temporary);
    if (fd < 0)
        return {systemErrorText(errno)};
    const std::string targetName = utf8FromPath(target);
    const std::string temporaryName = utf8FromPath(temporary);
    // A file the user made private stays private once replaced. Where there is no file yet
    // the new one keeps the user's usual bits; where they cannot be carried over, it says so.
    std::string notice;
    if (io.copyPermissions(fd, targetName) != 0 && errno != ENOENT)
        notice = "The mode of " + printableName(targetName) + " could not be kept (" +
                 systemErrorText(errno) + "): the new file has the mode new files get";
    const bool written = writeFully(io, fd, bytes.data(), bytes.size(), 0) && io.sync(fd) == 0;
    const int writeError = errno;
    const bool closed = io.close(fd) == 0;
    if (!written || !closed) {
        const int reason = written ? errno : writeError;
        io.remove(temporaryName);
        return {systemErrorText(reason)};
    }
    if (io.replace(temporaryName, targetName) != 0) {
        const int reason = errno;
        io.remove(temporaryName);
        return {systemErrorText(reason)};
    }
    // So that the new name outlives a power loss. A file system that cannot flush directories
    // keeps the name in all but that, which is no reason to call the file unwritten.
    io.syncDirectoryOf(targetName);
    return {{}, notice};
}

ByteRead readByteAt(const std::string& path, std::int64_t offset)
{
    ByteRead result;
    if (offset < 0 || offset > INT32_MAX) {
        result.error = systemErrorText(EINVAL);
        return result;
    }
    // The ROM reader opens for reading only and refuses anything but a regular file, so that
    // a FIFO under the name cannot hold the program waiting.
    const RomRange range{static_cast<std::int32_t>(offset), 1};
    const RomRead read = readRom(std::span(&range, 1), path);
    switch (read.error) {
    case RomError::None:
        result.byte = read.bytes[0][0];
        break;
    case RomError::TooSmall:
        result.size = read.fileSize;
        break;
    case RomError::NotRegularFile:
        result.error = "It is not a regular file";
        break;
    default:
        result.error = systemErrorText(read.systemError);
        break;
    }
    return result;
}

} // namespace VornicEditor::Cli
