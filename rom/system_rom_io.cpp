#include "rom_io.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace VornicEditor
{
namespace
{

#ifdef _WIN32
// Windows has no positioned read and write on C file descriptors: seek, then transfer. The
// writer is the file's only user inside the process, so the pair cannot be interleaved.
class SystemRomIo final : public RomIo
{
public:
    int openExisting(const std::string& path) override
    {
        int fd = -1;
        // Share-deny-none, binary, no create, no truncate.
        const errno_t rc =
            _sopen_s(&fd, path.c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
        if (rc != 0) {
            errno = rc;
            return -1;
        }
        return fd;
    }
    int openForReading(const std::string& path) override
    {
        int fd = -1;
        const errno_t rc =
            _sopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
        if (rc != 0) {
            errno = rc;
            return -1;
        }
        return fd;
    }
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
    int sync(int fd) override { return _commit(fd); }
    int close(int fd) override { return _close(fd); }
};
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
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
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
    char text[256] = {};
    strerror_s(text, sizeof text, errorNumber);
    return text;
#else
    // strerror is fine here: the program has one thread.
    return std::strerror(errorNumber);
#endif
}

} // namespace VornicEditor
