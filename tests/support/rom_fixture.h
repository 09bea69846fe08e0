// Shared by the tests that touch a ROM image: a temporary working directory, files of known
// bytes, and a FileIo that fails the call a test chooses.
#pragma once

#include "patch/catalogue.h"
#include "rom/file_io.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>

#ifdef Q_OS_WIN
#include <process.h>
#else
#include <unistd.h>
#endif

namespace VornicTest
{

// The size of the game's ROM image: every offset of the catalogue lies inside it.
constexpr int kImageSize = int(VornicEditor::kRomImageSize);
// A byte no patch writes: a test image filled with it shows every written byte, zeros included.
constexpr char kFill = '\xEE';

// Makes a fresh temporary directory the working directory for its lifetime.
class WorkingDirectory final
{
public:
    WorkingDirectory() : previous_(QDir::currentPath())
    {
        QVERIFY2(dir_.isValid(), "cannot make a temporary directory");
        QVERIFY(QDir::setCurrent(dir_.path()));
    }
    ~WorkingDirectory() { QDir::setCurrent(previous_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QString previous_;
    QTemporaryDir dir_;
};

inline void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(name));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The bytes of a file, or nullopt when there is no such file.
inline std::optional<QByteArray> readFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The system's calls, except that the chosen one fails with the chosen errno, moves only
// part of its bytes, or ends the process. Also counts opens and closes, so that a test can
// see that no descriptor is left open, and logs every call with the file it was on.
class FaultyFileIo final : public VornicEditor::FileIo
{
public:
    enum class Call {
        None,
        Open,
        OpenForReading,
        OpenNoFollow,
        LinkStatus,
        SetPermissions,
        Create,
        Status,
        PathStatus,
        CheckWritable,
        Read,
        Write,
        Sync,
        SyncDirectory,
        Remove,
        Replace,
        CopyPermissions,
        Lock,
        Close,
    };
    // What the chosen read or write does instead of its whole transfer.
    enum class Partial {
        None,         // moves nothing and fails
        LandThenFail, // moves partialBytes, then fails with the errno all the same
        Short,        // moves partialBytes and reports just those: a short or zero-byte transfer
    };
    // The status of a child that exitAtCall ended.
    static constexpr int kCrashStatus = 77;

    // Fails the nth call (0-based) of the given kind; later calls of that kind succeed again
    // unless failAllAfter is set.
    FaultyFileIo(Call call = Call::None, int nth = 0, int error = EIO, bool failAllAfter = false)
        : call_(call), nth_(nth), error_(error), failAllAfter_(failAllAfter)
    {
    }

    Partial partial = Partial::None;
    std::size_t partialBytes = 0;
    int exitAtCall = -1; // ends the process with _exit before the call with this index
    // When set, only calls on the file of this name count towards the one that fails.
    QString failOnlyOn;
    // Runs before the call with index hookAtCall, as another program might act at that moment.
    int hookAtCall = -1;
    std::function<void()> hook;
    // Sets hook to act once, before the first call after the count-th write to file, as
    // another program acting between two steps of a change.
    void onceAfterWrites(int count, const QString& file, std::function<void()> act)
    {
        hookAtCall = 0;
        hook = [this, count, entry = "write " + file, act = std::move(act)] {
            if (log.count(entry) == count)
                act();
            else
                ++hookAtCall;
        };
    }
    // Changes what status calls say of a file, by its name: another owner, other bits.
    std::function<void(const std::string&, VornicEditor::RomFileStatus&)> adjustStatus;

    int opens = 0;
    int closes = 0;
    int writes = 0;
    int syncs = 0;
    int calls = 0; // every call, as the system would see it
    // "write file.bin", "sync file.bin-journal", "syncdir file.bin-journal", ...
    QStringList log;

    int openExisting(const std::string& path) override
    {
        return opened(enter(Call::Open, "open", path) ? -1 : system().openExisting(path), path);
    }
    int openForReading(const std::string& path) override
    {
        return opened(enter(Call::OpenForReading, "openread", path) ? -1
                                                                    : system().openForReading(path),
                      path);
    }
    int openForReadingNoFollow(const std::string& path) override
    {
        return opened(enter(Call::OpenNoFollow, "openread", path)
                          ? -1
                          : system().openForReadingNoFollow(path),
                      path);
    }
    int linkStatus(const std::string& path, VornicEditor::RomFileStatus& out) override
    {
        if (enter(Call::LinkStatus, "lstat", path) || system().linkStatus(path, out) != 0)
            return -1;
        if (adjustStatus)
            adjustStatus(path, out);
        return 0;
    }
    int setPermissions(int fd, int permissions) override
    {
        return enter(Call::SetPermissions, "fchmod", nameOf(fd))
                   ? -1
                   : system().setPermissions(fd, permissions);
    }
    // Not a system call that can fail: neither counted nor logged.
    std::uint32_t currentUser() override { return system().currentUser(); }
    int createExclusive(const std::string& path, int permissions) override
    {
        return opened(
            enter(Call::Create, "create", path) ? -1 : system().createExclusive(path, permissions),
            path);
    }
    int status(int fd, VornicEditor::RomFileStatus& out) override
    {
        if (enter(Call::Status, "status", nameOf(fd)) || system().status(fd, out) != 0)
            return -1;
        if (adjustStatus)
            adjustStatus(nameOf(fd), out);
        return 0;
    }
    int statusOfPath(const std::string& path, VornicEditor::RomFileStatus& out) override
    {
        return enter(Call::PathStatus, "stat", path) ? -1 : system().statusOfPath(path, out);
    }
    int checkWritable(const std::string& path) override
    {
        return enter(Call::CheckWritable, "access", path) ? -1 : system().checkWritable(path);
    }
    std::int64_t readAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override
    {
        if (!enter(Call::Read, "read", nameOf(fd)))
            return system().readAt(fd, buffer, count, offset);
        return partly(count, [&](std::size_t n) { return system().readAt(fd, buffer, n, offset); });
    }
    std::int64_t writeAt(int fd, const void* bytes, std::size_t count, std::int64_t offset) override
    {
        ++writes;
        if (!enter(Call::Write, "write", nameOf(fd)))
            return system().writeAt(fd, bytes, count, offset);
        return partly(count, [&](std::size_t n) { return system().writeAt(fd, bytes, n, offset); });
    }
    int sync(int fd) override
    {
        ++syncs;
        return enter(Call::Sync, "sync", nameOf(fd)) ? -1 : system().sync(fd);
    }
    int syncDirectoryOf(const std::string& path) override
    {
        return enter(Call::SyncDirectory, "syncdir", path) ? -1 : system().syncDirectoryOf(path);
    }
    int remove(const std::string& path) override
    {
        return enter(Call::Remove, "remove", path) ? -1 : system().remove(path);
    }
    int replace(const std::string& from, const std::string& to) override
    {
        return enter(Call::Replace, "replace", to) ? -1 : system().replace(from, to);
    }
    int copyPermissions(int fd, const std::string& path) override
    {
        return enter(Call::CopyPermissions, "chmod", nameOf(fd))
                   ? -1
                   : system().copyPermissions(fd, path);
    }
    int tryLock(int fd) override
    {
        return enter(Call::Lock, "lock", nameOf(fd)) ? -1 : system().tryLock(fd);
    }
    int close(int fd) override
    {
        ++closes;
        const bool fail = enter(Call::Close, "close", nameOf(fd));
        // Like Linux, the descriptor is released even when close reports an error.
        const int rc = system().close(fd);
        names_.remove(fd);
        return fail ? -1 : rc;
    }

private:
    static VornicEditor::FileIo& system() { return VornicEditor::systemFileIo(); }

    // Counts and logs the call, ends the process where asked; true when it is to fail.
    bool enter(Call call, const char* what, const std::string& file)
    {
        if (calls == exitAtCall)
            _exit(kCrashStatus);
        if (calls == hookAtCall && hook)
            hook();
        ++calls;
        const QString name = QString::fromStdString(file).section('/', -1);
        log << QString("%1 %2").arg(what, name);
        if (!failOnlyOn.isEmpty() && name != failOnlyOn)
            return false;
        const int seen = seen_[static_cast<int>(call)]++;
        if (call != call_ || (seen != nth_ && !(failAllAfter_ && seen > nth_)))
            return false;
        errno = error_;
        return true;
    }

    template <typename Transfer> std::int64_t partly(std::size_t count, Transfer transfer)
    {
        const std::size_t n = std::min(count, partialBytes);
        if (partial == Partial::None || (n > 0 && transfer(n) < 0)) {
            errno = error_;
            return -1;
        }
        if (partial == Partial::Short)
            return static_cast<std::int64_t>(n);
        errno = error_;
        return -1;
    }

    int opened(int fd, const std::string& path)
    {
        if (fd >= 0) {
            ++opens;
            names_[fd] = path;
        }
        return fd;
    }
    std::string nameOf(int fd) const { return names_.value(fd); }

    Call call_;
    int nth_;
    int error_;
    bool failAllAfter_;
    QHash<int, std::string> names_;
    QHash<int, int> seen_;
};

} // namespace VornicTest
