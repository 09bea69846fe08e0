#include "cli/whole_file.h"

#include "cli/utf8_path.h"
#include "patch/rom_reading.h"
#include "rom/rom_io.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace VornicEditor::Cli
{
namespace
{

namespace fs = std::filesystem;

// Links chained deeper than this are a loop, as the system itself would say.
constexpr int kMostLinksFollowed = 40;

// The file the path ends at once every symbolic link on the way is followed, even when that
// file does not exist yet: replacing it keeps the links pointing at the new bytes.
fs::path followLinks(fs::path path, std::error_code& error)
{
    for (int i = 0; i < kMostLinksFollowed; ++i) {
        // A name that is not there yet is no error: the file is about to be made.
        if (!fs::is_symlink(fs::symlink_status(path, error))) {
            error.clear();
            return path;
        }
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return path;
}

#ifdef _WIN32
// The system's own text for the error of the call that just failed.
std::string lastErrorText()
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string utf8;
    if (length > 0) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                             nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr,
                            nullptr);
        while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == '.'))
            utf8.pop_back();
    }
    LocalFree(text);
    return utf8.empty() ? "error " + std::to_string(GetLastError()) : utf8;
}

int createNew(const fs::path& path)
{
    int fd = -1;
    const errno_t rc = _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                                 _SH_DENYNO, _S_IREAD | _S_IWRITE);
    errno = rc;
    return rc == 0 ? fd : -1;
}
int writeSome(int fd, const std::uint8_t* bytes, std::size_t count)
{
    return _write(fd, bytes, static_cast<unsigned>(count));
}
int flushToDisk(int fd)
{
    return _commit(fd);
}
int closeFile(int fd)
{
    return _close(fd);
}
int removeFile(const fs::path& path)
{
    return _wunlink(path.c_str());
}
// Windows has no permission bits to carry over.
void keepMode(int, const fs::path&) {}
// One call that replaces the target and does not return before the new name is on the disk.
std::string renameOver(const fs::path& from, const fs::path& to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return lastErrorText();
}
// MOVEFILE_WRITE_THROUGH has done this; Windows cannot flush a directory anyway.
void flushDirectoryOf(const fs::path&) {}
#else
int createNew(const fs::path& path)
{
    // 0666 less the umask: the mode any new file of the user's gets.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
}
int writeSome(int fd, const std::uint8_t* bytes, std::size_t count)
{
    ssize_t n;
    do {
        n = ::write(fd, bytes, count);
    } while (n < 0 && errno == EINTR);
    return static_cast<int>(n);
}
int flushToDisk(int fd)
{
    return ::fsync(fd);
}
int closeFile(int fd)
{
    return ::close(fd);
}
int removeFile(const fs::path& path)
{
    return ::unlink(path.c_str());
}
// A file the user made private stays private once replaced.
void keepMode(int fd, const fs::path& target)
{
    struct stat st {
    };
    if (::stat(target.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
}
std::string renameOver(const fs::path& from, const fs::path& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::string() : systemErrorText(errno);
}
// So that the new name outlives a power loss. A file system that cannot flush directories
// keeps the name in all but that, which is no reason to call the file unwritten.
void flushDirectoryOf(const fs::path& path)
{
    const std::string directory = path.parent_path().string();
    const int fd =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

// A new file with a short name in the directory of target, so that the rename stays within
// one file system and a name near the system's limit still leaves room for it.
int createTemporaryBeside(const fs::path& target, fs::path& temporary)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, ".vp%06X.tmp", static_cast<unsigned>(random() & 0xFFFFFF));
        temporary = target.parent_path() / name;
        const int fd = createNew(temporary);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const int n = writeSome(fd, bytes.data(), bytes.size());
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// Why target must not be written over, or empty when it may be.
std::string refusalOf(const fs::path& target, const std::string& romPath)
{
    RomIo& io = systemRomIo();
    RomFileStatus existing, rom;
    if (io.statusOfPath(utf8FromPath(target), existing) != 0)
        return {}; // nothing there yet, or nothing the rename would not also meet
    if (!existing.regularFile)
        return "it is not a regular file";
    if (!romPath.empty() && io.statusOfPath(romPath, rom) == 0 &&
        (existing.device != 0 || existing.inode != 0) && existing.device == rom.device &&
        existing.inode == rom.inode)
        return "it is the ROM image " + printableName(romPath);
    return {};
}

} // namespace

FileResult writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                          const std::string& romPath)
{
    std::error_code linkError;
    const fs::path target = followLinks(pathFromUtf8(path), linkError);
    if (linkError)
        return {linkError.message()};
    if (std::string refusal = refusalOf(target, romPath); !refusal.empty())
        return {refusal};

    fs::path temporary;
    const int fd = createTemporaryBeside(target, temporary);
    if (fd < 0)
        return {systemErrorText(errno)};
    keepMode(fd, target);
    const bool written = writeAll(fd, bytes) && flushToDisk(fd) == 0;
    const int writeError = errno;
    const bool closed = closeFile(fd) == 0;
    if (!written || !closed) {
        const int reason = written ? errno : writeError;
        removeFile(temporary);
        return {systemErrorText(reason)};
    }
    if (std::string renameError = renameOver(temporary, target); !renameError.empty()) {
        removeFile(temporary);
        return {renameError};
    }
    flushDirectoryOf(target);
    return {};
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
