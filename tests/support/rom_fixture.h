// Shared by the tests that touch a ROM image: a temporary working directory, files of known
// bytes, and a RomIo that fails the call a test chooses.
#pragma once

#include "rom_io.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdint>
#include <optional>

namespace VornicTest
{

// The size of the game's ROM image: every offset of the catalogue lies inside it.
constexpr int kImageSize = 4 * 1024 * 1024;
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

// The system's calls, except that the chosen one fails with the chosen errno. Also counts
// opens and closes, so a test can see that no descriptor is left open.
class FaultyRomIo final : public VornicEditor::RomIo
{
public:
    enum class Call { None, Open, Status, Read, Write, Sync, Close };

    // Fails the nth call (0-based) of the given kind; later calls of that kind succeed again
    // unless failAllAfter is set.
    FaultyRomIo(Call call = Call::None, int nth = 0, int error = EIO, bool failAllAfter = false)
        : call_(call), nth_(nth), error_(error), failAllAfter_(failAllAfter)
    {
    }

    int opens = 0;
    int closes = 0;
    int writes = 0;
    int syncs = 0;
    int calls = 0; // every call, as the system would see it

    int openExisting(const std::string& path) override
    {
        ++calls;
        if (fails(Call::Open, opensSeen_++))
            return -1;
        const int fd = system().openExisting(path);
        if (fd >= 0)
            ++opens;
        return fd;
    }
    int openForReading(const std::string& path) override
    {
        ++calls;
        if (fails(Call::Open, opensSeen_++))
            return -1;
        const int fd = system().openForReading(path);
        if (fd >= 0)
            ++opens;
        return fd;
    }
    int status(int fd, VornicEditor::RomFileStatus& out) override
    {
        ++calls;
        if (fails(Call::Status, statusSeen_++))
            return -1;
        return system().status(fd, out);
    }
    std::int64_t readAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override
    {
        ++calls;
        if (fails(Call::Read, readsSeen_++))
            return -1;
        return system().readAt(fd, buffer, count, offset);
    }
    std::int64_t writeAt(int fd, const void* bytes, std::size_t count, std::int64_t offset) override
    {
        ++calls;
        ++writes;
        if (fails(Call::Write, writesSeen_++))
            return -1;
        return system().writeAt(fd, bytes, count, offset);
    }
    int sync(int fd) override
    {
        ++calls;
        ++syncs;
        if (fails(Call::Sync, syncsSeen_++))
            return -1;
        return system().sync(fd);
    }
    int close(int fd) override
    {
        ++calls;
        ++closes;
        // Like Linux, the descriptor is released even when close reports an error.
        const int rc = system().close(fd);
        if (fails(Call::Close, closesSeen_++))
            return -1;
        return rc;
    }

private:
    static VornicEditor::RomIo& system() { return VornicEditor::systemRomIo(); }

    bool fails(Call call, int seen)
    {
        if (call != call_ || (seen != nth_ && !(failAllAfter_ && seen > nth_)))
            return false;
        errno = error_;
        return true;
    }

    Call call_;
    int nth_;
    int error_;
    bool failAllAfter_;
    int opensSeen_ = 0, statusSeen_ = 0, readsSeen_ = 0, writesSeen_ = 0, syncsSeen_ = 0,
        closesSeen_ = 0;
};

} // namespace VornicTest
