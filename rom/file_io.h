// The handful of system calls the ROM writer makes, and the output files of vornic-patch
// with it, behind one small interface. Both only ever talk to a FileIo; the program uses the
// system's, and tests put one in its place that fails a chosen call, so that every failure
// path runs on any machine and as any user.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace VornicEditor
{

struct RomFileStatus {
    bool regularFile = false;
    std::int64_t size = 0;
    // Which file this is, where the system can say: the same pair means the same file,
    // whatever path led to it. Both 0 where the system has no such numbers.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // How many names the file has (hard links); 1 where the system cannot say.
    std::uint64_t links = 1;
    // Only from linkStatus: the name itself is a symbolic link.
    bool symbolicLink = false;
    // Whose file it is and who may write it, where the system keeps such bits (not Windows).
    bool ownerKnown = false;
    std::uint32_t owner = 0;
    std::uint32_t permissions = 0; // the mode's low twelve bits, sticky bit included
};

// Each call returns -1 and sets errno on failure, as the system calls behind it do.
class FileIo
{
public:
    virtual ~FileIo() = default;
    // Opens an existing file for reading and writing: never creates or truncates it.
    virtual int openExisting(const std::string& path) = 0;
    // Opens an existing file for reading only: never creates, truncates or writes it.
    virtual int openForReading(const std::string& path) = 0;
    // The same, but fails (ELOOP) when the name itself is a symbolic link.
    virtual int openForReadingNoFollow(const std::string& path) = 0;
    // Creates a new file for writing with the given permission bits, less the umask (Windows
    // has none); fails with EEXIST when the name is taken.
    virtual int createExclusive(const std::string& path, int permissions) = 0;
    virtual int status(int fd, RomFileStatus& out) = 0;
    // The file's size alone, for a check made before every write. Where the system can, it
    // reads nothing else of the file's status: reading its change time would have the next
    // write update and log the file's times.
    virtual int sizeOf(int fd, std::int64_t& size)
    {
        RomFileStatus status;
        const int rc = this->status(fd, status);
        size = status.size;
        return rc;
    }
    // The status of whatever the path names now, following symbolic links.
    virtual int statusOfPath(const std::string& path, RomFileStatus& out) = 0;
    // The status of the name itself: a symbolic link is not followed.
    virtual int linkStatus(const std::string& path, RomFileStatus& out) = 0;
    // 0 when the file could be opened for writing; for a look that must not open it so.
    virtual int checkWritable(const std::string& path) = 0;
    virtual std::int64_t readAt(int fd, void* buffer, std::size_t count, std::int64_t offset) = 0;
    virtual std::int64_t writeAt(int fd, const void* bytes, std::size_t count,
                                 std::int64_t offset) = 0;
    // Flushes the file's data to the disk.
    virtual int sync(int fd) = 0;
    // Flushes the directory that holds path, so that a file created or removed in it stays
    // so after a power loss. cannotSyncFolders tells the errno of a file system that has no
    // such flush at all.
    virtual int syncDirectoryOf(const std::string& path) = 0;
    virtual int remove(const std::string& path) = 0;
    // Gives the file from the name to in one step, replacing what stands under it, and
    // returns once the new name is as safe on the disk as the system makes it in one call.
    virtual int replace(const std::string& from, const std::string& to) = 0;
    // Gives the open file the permission bits of the file at path; nothing where the system
    // has no such bits.
    virtual int copyPermissions(int fd, const std::string& path) = 0;
    // Gives the open file exactly these permission bits, whatever the umask; nothing where
    // the system has no such bits.
    virtual int setPermissions(int fd, int permissions) = 0;
    // The user the program runs as, as file owners are numbered; 0 where there are none.
    virtual std::uint32_t currentUser() = 0;
    // Takes an exclusive advisory lock on the whole file without waiting: -1 with EAGAIN when
    // another open file holds it. The lock goes with the descriptor's close. Advisory: other
    // programs can still read and write the file.
    virtual int tryLock(int fd) = 0;
    virtual int close(int fd) = 0;
};

// Closes a descriptor of a FileIo on every way out of the scope that opened it. With the ROM,
// closing also lets go of its lock. A descriptor below 0, from a failed open, is left alone.
class ClosedOnExit final
{
public:
    ClosedOnExit(FileIo& io, int fd) : io_(io), fd_(fd) {}
    ~ClosedOnExit()
    {
        if (fd_ >= 0)
            io_.close(fd_);
    }
    ClosedOnExit(const ClosedOnExit&) = delete;
    ClosedOnExit& operator=(const ClosedOnExit&) = delete;

private:
    FileIo& io_;
    int fd_;
};

// The operating system's file calls.
FileIo& systemFileIo();

// The login name of a user number, or the number itself where the system knows no name.
std::string userName(std::uint32_t user);

// The system's text for an errno value, such as "No such file or directory".
std::string systemErrorText(int errorNumber);

// What the failed call wanted of the file: to read it, to write it, or to give its name to
// another file (a new output taking the place of an old one).
enum class FileAccess { Read, Write, Replace };

// What the user can do about a file at path that could not be opened for errorNumber, to
// follow the system's words: on Windows, whose words say only "Sharing violation" or "Access
// denied", that another program holds it, that it is read-only and how to clear that, or
// which folder is missing; elsewhere, for "Permission denied" on a write, that the file is
// read-only and how to clear that, or whose file it is. Empty where there is nothing to add.
std::string openFailureAdvice(int errorNumber, const std::string& path,
                              FileAccess access = FileAccess::Write);

// The system's text for errorNumber met on the file at path, followed by openFailureAdvice
// where there is any: "Sharing violation: another program has the file open ...".
std::string fileErrorText(int errorNumber, const std::string& path,
                          FileAccess access = FileAccess::Write);

// The errno of syncDirectoryOf on a file system that cannot flush a directory at all: a name
// made there then lasts as long as the file system keeps any name, which is no failure.
inline bool cannotSyncFolders(int error)
{
    return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP;
}

} // namespace VornicEditor
