#include "rom_io.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace VornicEditor
{
namespace
{

#ifdef _WIN32
// Paths arrive as UTF-8, as on every other system; Windows takes names with letters beyond
// ASCII only as UTF-16. Empty when the path is empty or not UTF-8.
std::wstring widePath(const std::string& path)
{
    if (path.empty())
        return {};
    const int size = static_cast<int>(path.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), length);
    return wide;
}

// Windows has no positioned read and write on C file descriptors: seek, then transfer. The
// writer is the file's only user inside the process, so the pair cannot be interleaved.
class SystemRomIo final : public RomIo
{
public:
    int openExisting(const std::string& path) override { return openShared(path, _O_RDWR); }
    int openForReading(const std::string& path) override { return openShared(path, _O_RDONLY); }
    int status(int fd, RomFileStatus& out) override
    {
        struct _stat64 st {
        };
        if (_fstat64(fd, &st) != 0)
            return -1;
        out.regularFile = (st.st_mode & _S_IFMT) == _S_IFREG;
        out.size = st.st_size;
        return 0;
    }
    std::int64_t readAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override
    {
        if (_lseeki64(fd, offset, SEEK_SET) < 0)
            return -1;
        return _read(fd, buffer, static_cast<unsigned>(count));
    }
    std::int64_t writeAt(int fd, const void* bytes, std::size_t count, std::int64_t offset) override
    {
        if (_lseeki64(fd, offset, SEEK_SET) < 0)
            return -1;
        return _write(fd, bytes, static_cast<unsigned>(count));
    }
    // FlushFileBuffers: the data and the size reach the disk, not just the system's cache.
    int sync(int fd) override { return _commit(fd); }
    int close(int fd) override { return _close(fd); }

private:
    static bool isDirectory(const std::wstring& path)
    {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    // Denies other programs nothing (an emulator or a hex editor may hold the image open),
    // binary so that no 0x0A grows a 0x0D, never created or truncated.
    static int openShared(const std::string& path, int access)
    {
        const std::wstring wide = widePath(path);
        if (wide.empty()) {
            errno = path.empty() ? ENOENT : EILSEQ;
            return -1;
        }
        int fd = -1;
        const errno_t rc =
            _wsopen_s(&fd, wide.c_str(), access | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
        if (rc == 0)
            return fd;
        const unsigned long reason = _doserrno;
        errno = rc;
        // The C library says EACCES alike for a file another program holds, a folder and a
        // file that may not be written; the user needs to know which.
        if (rc == EACCES && (reason == ERROR_SHARING_VIOLATION || reason == ERROR_LOCK_VIOLATION))
            errno = EBUSY;
        else if (rc == EACCES && isDirectory(wide))
            errno = EISDIR;
        return -1;
    }
};

// The Windows error that stands behind an errno value, for the system's own wording.
DWORD windowsErrorFor(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EMFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    default:
        return ERROR_SUCCESS;
    }
}

// FormatMessageW's text as UTF-8, without the full stop and line break it ends in; empty when
// the system has none.
std::string windowsErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide(text ? text : L"", length);
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                             wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}
#else
class SystemRomIo final : public RomIo
{
public:
    int openExisting(const std::string& path) override
    {
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }
    int openForReading(const std::string& path) override
    {
        int fd;
        do {
            // Non-blocking, so that a FIFO with no writer is refused by the caller's look at
            // the file instead of holding the program; reads of a regular file never block.
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }
    int status(int fd, RomFileStatus& out) override
    {
        struct stat st {
        };
        if (::fstat(fd, &st) != 0)
            return -1;
        out.regularFile = S_ISREG(st.st_mode);
        out.size = st.st_size;
        return 0;
    }
    std::int64_t readAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override
    {
        ssize_t n;
        do {
            n = ::pread(fd, buffer, count, static_cast<off_t>(offset));
        } while (n < 0 && errno == EINTR);
        return n;
    }
    std::int64_t writeAt(int fd, const void* bytes, std::size_t count, std::int64_t offset) override
    {
        ssize_t n;
        do {
            n = ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
        } while (n < 0 && errno == EINTR);
        return n;
    }
    int sync(int fd) override
    {
#if defined(__APPLE__)
        // fsync on macOS stops at the drive's cache; F_FULLFSYNC reaches the medium.
        if (::fcntl(fd, F_FULLFSYNC) == 0)
            return 0;
        return ::fsync(fd);
#else
        int rc;
        do {
            rc = ::fdatasync(fd);
        } while (rc != 0 && errno == EINTR);
        return rc;
#endif
    }
    // close is not retried on EINTR: on Linux the descriptor is gone either way.
    int close(int fd) override
    {
        return ::close(fd);
    }
};
#endif

} // namespace

RomIo& systemRomIo()
{
    static SystemRomIo io;
    return io;
}

std::string systemErrorText(int errorNumber)
{
#ifdef _WIN32
    // The system's wording ("The system cannot find the file specified"), in the user's
    // language, where there is one; else the C library's.
    if (const DWORD error = windowsErrorFor(errorNumber); error != ERROR_SUCCESS) {
        if (std::string text = windowsErrorText(error); !text.empty())
            return text;
    }
    char text[256] = {};
    strerror_s(text, sizeof text, errorNumber);
    return text;
#else
    // strerror is fine here: the program has one thread.
    return std::strerror(errorNumber);
#endif
}

} // namespace VornicEditor
