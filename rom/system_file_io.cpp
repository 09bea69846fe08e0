#include "rom/file_io.h"
#include "rom/shared_folder_links.h"
#include "rom/system_path.h"
#include "text/printable_name.h"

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
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace VornicEditor
{
namespace
{

#ifdef _WIN32
// The writer speaks errno; these are the Windows errors it tells apart.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_LOCK_VIOLATION:
        return EAGAIN;
    case ERROR_SHARING_VIOLATION:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

int failWith(DWORD error)
{
    errno = errnoOf(error);
    return -1;
}

int identityOf(HANDLE handle, RomFileStatus& out, DWORD* attributes = nullptr)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return failWith(GetLastError());
    out.device = info.dwVolumeSerialNumber;
    out.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    out.links = info.nNumberOfLinks;
    if (attributes)
        *attributes = info.dwFileAttributes;
    return 0;
}

// Windows has no positioned read and write on C file descriptors: seek, then transfer. The
// writer is the file's only user inside the process, so the pair cannot be interleaved.
class SystemFileIo final : public FileIo
{
public:
    int openExisting(const std::string& path) override { return openShared(path, _O_RDWR); }
    int openForReading(const std::string& path) override { return openShared(path, _O_RDONLY); }
    // A symbolic link or junction is a reparse point; its own attributes say so.
    int openForReadingNoFollow(const std::string& path) override
    {
        const DWORD attributes = GetFileAttributesW(windowsPath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            errno = ELOOP;
            return -1;
        }
        return openShared(path, _O_RDONLY);
    }
    int createExclusive(const std::string& path, int) override
    {
        return openShared(path, _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    }
    int status(int fd, RomFileStatus& out) override
    {
        struct _stat64 st {
        };
        if (_fstat64(fd, &st) != 0)
            return -1;
        out.regularFile = (st.st_mode & _S_IFMT) == _S_IFREG;
        out.size = st.st_size;
        return identityOf(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), out);
    }
    int sizeOf(int fd, std::int64_t& size) override
    {
        LARGE_INTEGER bytes{};
        if (!GetFileSizeEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &bytes))
            return failWith(GetLastError());
        size = bytes.QuadPart;
        return 0;
    }
    int statusOfPath(const std::string& path, RomFileStatus& out) override
    {
        // No access asked for: this only looks at the file, and never stands in anyone's way.
        const HANDLE handle = CreateFileW(
            windowsPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return failWith(GetLastError());
        LARGE_INTEGER size{};
        const bool sized = GetFileSizeEx(handle, &size) != 0;
        const DWORD error = GetLastError();
        const DWORD type = GetFileType(handle);
        DWORD attributes = 0;
        const int rc = identityOf(handle, out, &attributes);
        CloseHandle(handle);
        if (!sized)
            return failWith(error);
        out.size = size.QuadPart;
        // A directory opens as a disk file too; its attributes tell it apart.
        out.regularFile = type == FILE_TYPE_DISK && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        return rc;
    }
    int linkStatus(const std::string& path, RomFileStatus& out) override
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(windowsPath(path).c_str(), GetFileExInfoStandard, &data))
            return failWith(GetLastError());
        out.symbolicLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        out.regularFile = !out.symbolicLink && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        out.size = (std::int64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        return 0;
    }
    int checkWritable(const std::string& path) override
    {
        return _waccess(windowsPath(path).c_str(), 2);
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
    // Windows cannot flush a directory: NTFS journals its own entries, so a created or removed
    // file survives a power loss without it.
    int syncDirectoryOf(const std::string&) override { return 0; }
    int remove(const std::string& path) override { return _wunlink(windowsPath(path).c_str()); }
    // Write-through: the call does not return before the new name is on the disk.
    int replace(const std::string& from, const std::string& to) override
    {
        if (MoveFileExW(windowsPath(from).c_str(), windowsPath(to).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        return failWith(GetLastError());
    }
    // Windows has no permission bits to carry over.
    int copyPermissions(int, const std::string&) override { return 0; }
    int setPermissions(int, int) override { return 0; }
    // Files belong to security identifiers, not to numbers: there is nothing to compare.
    std::uint32_t currentUser() override { return 0; }
    int tryLock(int fd) override
    {
        OVERLAPPED where = lockByte();
        if (!LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)),
                        LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
            return failWith(GetLastError());
        return 0;
    }
    // Windows frees the locks of a closed handle in its own time, "depending on available
    // system resources", which could keep the next writer waiting; an explicit unlock frees
    // the lock at once. It fails harmlessly on a handle that holds none.
    int close(int fd) override
    {
        OVERLAPPED where = lockByte();
        UnlockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), 0, 1, 0, &where);
        return _close(fd);
    }

private:
    // Windows locks are mandatory for the bytes they cover, so the lock is on one byte far
    // past any ROM's end: writers that lock agree on it, and everyone else can still read and
    // write every byte of the file.
    static OVERLAPPED lockByte()
    {
        OVERLAPPED where{};
        where.Offset = 0xFFFFFFFEu;
        where.OffsetHigh = 0x7FFFFFFFu;
        return where;
    }

    static bool isDirectory(const std::wstring& path)
    {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    // Denies other programs nothing (an emulator or a hex editor may hold the image open),
    // binary so that no 0x0A grows a 0x0D, never truncated, created only where access says.
    static int openShared(const std::string& path, int access, int permission = 0)
    {
        const std::wstring wide = windowsPath(path);
        if (wide.empty()) {
            errno = path.empty() ? ENOENT : EILSEQ;
            return -1;
        }
        int fd = -1;
        const errno_t rc =
            _wsopen_s(&fd, wide.c_str(), access | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, permission);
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

// Whether another program has the file open without letting it be deleted (or renamed over).
// Only asks: the handle is closed at once, and deletes nothing.
bool heldAgainstDeleting(const std::string& path)
{
    const HANDLE handle = CreateFileW(windowsPath(path).c_str(), DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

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
// A signal may interrupt a call; retry, but not for ever, so that a storm of signals cannot
// hold a change half done.
constexpr int kInterruptRetries = 100;

template <typename Call> auto retryInterrupted(Call call)
{
    auto rc = call();
    for (int i = 0; rc < 0 && errno == EINTR && i < kInterruptRetries; ++i)
        rc = call();
    return rc;
}

void fillStatus(const struct stat& st, RomFileStatus& out)
{
    out.regularFile = S_ISREG(st.st_mode);
    out.symbolicLink = S_ISLNK(st.st_mode);
    out.size = st.st_size;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.links = static_cast<std::uint64_t>(st.st_nlink);
    out.ownerKnown = true;
    out.owner = static_cast<std::uint32_t>(st.st_uid);
    out.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
}

int openPath(const std::string& path, int flags, mode_t mode = 0)
{
    return retryInterrupted(
        [&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode); });
}

int syncDescriptor(int fd)
{
#if defined(__APPLE__)
    // fsync on macOS stops at the drive's cache; F_FULLFSYNC reaches the medium.
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
    return ::fsync(fd);
#else
    return retryInterrupted([&] { return ::fdatasync(fd); });
#endif
}

// The size alone: statx asked for nothing else reads no time of the file, so the next write
// need not log them. fstat where there is no statx (another system, an older kernel).
int sizeOfDescriptor(int fd, std::int64_t& size)
{
    struct stat st {
    };
#ifdef STATX_SIZE
    struct statx sized {
    };
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_SIZE, &sized) == 0) {
        size = static_cast<std::int64_t>(sized.stx_size);
        return 0;
    }
    if (errno != ENOSYS)
        return -1;
#endif
    if (::fstat(fd, &st) != 0)
        return -1;
    size = st.st_size;
    return 0;
}

class SystemFileIo final : public FileIo
{
public:
    // The ROM's path is followed only through links the system would follow for this user,
    // even where it does not keep that rule itself (shared_folder_links.h).
    int openExisting(const std::string& path) override
    {
        return openWithoutForeignLinks(path, O_RDWR);
    }
    // O_NONBLOCK: a FIFO under the name must not hang the open; it is then refused as no
    // regular file. Reads of a regular file never block on it.
    int openForReading(const std::string& path) override
    {
        return openWithoutForeignLinks(path, O_RDONLY | O_NONBLOCK);
    }
    int openForReadingNoFollow(const std::string& path) override
    {
        return openPath(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    }
    int createExclusive(const std::string& path, int permissions) override
    {
        return openPath(path, O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(permissions));
    }
    int status(int fd, RomFileStatus& out) override
    {
        struct stat st {
        };
        if (::fstat(fd, &st) != 0)
            return -1;
        fillStatus(st, out);
        return 0;
    }
    int sizeOf(int fd, std::int64_t& size) override { return sizeOfDescriptor(fd, size); }
    int statusOfPath(const std::string& path, RomFileStatus& out) override
    {
        struct stat st {
        };
        if (::stat(path.c_str(), &st) != 0)
            return -1;
        fillStatus(st, out);
        return 0;
    }
    int linkStatus(const std::string& path, RomFileStatus& out) override
    {
        struct stat st {
        };
        if (::lstat(path.c_str(), &st) != 0)
            return -1;
        fillStatus(st, out);
        return 0;
    }
    int checkWritable(const std::string& path) override { return ::access(path.c_str(), W_OK); }
    std::int64_t readAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override
    {
        return retryInterrupted(
            [&] { return ::pread(fd, buffer, count, static_cast<off_t>(offset)); });
    }
    std::int64_t writeAt(int fd, const void* bytes, std::size_t count, std::int64_t offset) override
    {
        return retryInterrupted(
            [&] { return ::pwrite(fd, bytes, count, static_cast<off_t>(offset)); });
    }
    int sync(int fd) override { return syncDescriptor(fd); }
    int syncDirectoryOf(const std::string& path) override
    {
        const std::size_t slash = path.find_last_of('/');
        const std::string directory = slash == std::string::npos ? "."
                                      : slash == 0               ? "/"
                                                                 : path.substr(0, slash);
        const int fd = openPath(directory, O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return -1;
        const int rc = retryInterrupted([&] { return ::fsync(fd); });
        const int reason = errno;
        ::close(fd);
        errno = reason;
        return rc;
    }
    int remove(const std::string& path) override { return ::unlink(path.c_str()); }
    // Not durable on its own: syncDirectoryOf makes it so.
    int replace(const std::string& from, const std::string& to) override
    {
        return ::rename(from.c_str(), to.c_str());
    }
    int copyPermissions(int fd, const std::string& path) override
    {
        struct stat st {
        };
        if (::stat(path.c_str(), &st) != 0)
            return -1;
        return ::fchmod(fd, st.st_mode & 07777);
    }
    int setPermissions(int fd, int permissions) override
    {
        return ::fchmod(fd, static_cast<mode_t>(permissions));
    }
    std::uint32_t currentUser() override { return static_cast<std::uint32_t>(::geteuid()); }
    int tryLock(int fd) override
    {
#ifdef F_OFD_SETLK
        // An open file description's lock: unlike a classic record lock it is not dropped
        // when some other descriptor of the same file closes in this process.
        struct flock whole {
        };
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        const int rc = retryInterrupted([&] { return ::fcntl(fd, F_OFD_SETLK, &whole); });
#else
        const int rc = retryInterrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
#endif
        if (rc != 0 && (errno == EACCES || errno == EWOULDBLOCK))
            errno = EAGAIN;
        return rc;
    }
    // close is not retried on EINTR: on Linux the descriptor is gone either way. Closing
    // releases the lock.
    int close(int fd) override
    {
        return ::close(fd);
    }
};
#endif

} // namespace

FileIo& systemFileIo()
{
    static SystemFileIo io;
    return io;
}

std::string userName(std::uint32_t user)
{
#ifndef _WIN32
    // getpwuid is fine here: the program has one thread.
    if (const passwd* entry = ::getpwuid(static_cast<uid_t>(user)); entry && entry->pw_name)
        return entry->pw_name;
#endif
    return std::to_string(user);
}

std::string openFailureAdvice([[maybe_unused]] int errorNumber,
                              [[maybe_unused]] const std::string& path, FileAccess access)
{
#ifdef _WIN32
    const bool writing = access != FileAccess::Read;
    if (errorNumber == EBUSY)
        return writing ? "another program has the file open and lets no one else write it, as "
                         "an emulator may; close it there, then try again"
                       : "another program has the file open and lets no one else read it; "
                         "close it there, then try again";
    if (errorNumber == EACCES && writing) {
        const DWORD attributes = GetFileAttributesW(windowsPath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return "the file is read-only; clear Read-only in its Properties (or run attrib -r \"" +
                   fullPath(path) + "\"), then try again";
        // Windows says "Access denied" of a file that cannot be replaced while another program
        // holds it without letting it be deleted; asking for that alone tells which.
        if (access == FileAccess::Replace && heldAgainstDeleting(path))
            return "another program has the file open and lets no one replace it; close it "
                   "there, then try again";
    }
    if (errorNumber == ENOENT) {
        const std::string full = fullPath(path);
        const std::size_t slash = full.find_last_of("\\/");
        if (slash != std::string::npos && slash > 0) {
            const std::string folder = full.substr(0, slash);
            const DWORD attributes = GetFileAttributesW(windowsPath(folder).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return "the folder " + folder + " does not exist";
        }
    }
#else
    // Words such as "Permission denied" do not say whether the file is the user's own.
    struct stat st {
    };
    if (access == FileAccess::Write && errorNumber == EACCES && ::stat(path.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
        if (st.st_uid != ::geteuid())
            return "the file belongs to " + userName(st.st_uid) +
                   ", who has not let you write it; ask them to, or work on a copy of your own";
        if (!(st.st_mode & S_IWUSR))
            return "the file is read-only; make it writable (chmod u+w " +
                   asOneWord(printableName(fullPath(path))) + "), then try again";
    }
#endif
    return {};
}

std::string fileErrorText(int errorNumber, const std::string& path, FileAccess access)
{
    const std::string advice = openFailureAdvice(errorNumber, path, access);
    return systemErrorText(errorNumber) + (advice.empty() ? "" : ": " + advice);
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
