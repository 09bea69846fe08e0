#include "files/whole_file.h"

#include "files/utf8_path.h"
#include "rom/rom_reading.h"
#include "rom/rom_transfer.h"
#include "rom/shared_folder_links.h"
#include "rom/system_path.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace VornicEditor
{
namespace
{

namespace fs = std::filesystem;

// 0666 less the umask: the permission bits any new file of the user's gets.
constexpr int kNewFilePermissions = 0666;

#ifdef _WIN32
// Links chained deeper than this are a loop, as the system itself would say.
constexpr int kMostLinksFollowed = 40;

// Windows has no shared folders in the sense of shared_folder_links.h: every link is followed
// to the file it ends at, even when that file does not exist yet, and that file is replaced.
PathWalk walkOutput(FileIo& io, const std::string& given)
{
    PathWalk walk;
    fs::path path = pathFromUtf8(given);
    for (int i = 0; i <= kMostLinksFollowed; ++i) {
        RomFileStatus status;
        if (io.linkStatus(utf8FromPath(path), status) != 0 || !status.symbolicLink) {
            walk.lastName = utf8FromPath(path.filename());
            walk.folderShown = utf8FromPath(path.parent_path());
            // The folder must be there, as where the walk opens it on other systems.
            std::error_code ignored;
            const fs::path folder =
                diskPath(path.has_parent_path() ? walk.folderShown : std::string("."));
            if (!fs::is_directory(folder, ignored))
                walk.error = fs::exists(folder, ignored) ? ENOTDIR : ENOENT;
            return walk;
        }
        std::error_code error;
        const fs::path next = fs::read_symlink(diskPath(utf8FromPath(path)), error);
        if (error) {
            walk.refusal = error.message(); // the library's own words: its codes are no errno
            return walk;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    walk.error = ELOOP;
    return walk;
}

// Names stay whole paths here.
class InFolder final
{
public:
    explicit InFolder(const PathWalk&) {}
    int error() const { return 0; }
    std::string folder(const PathWalk& walk) const
    {
        return walk.folderShown.empty() ? "." : walk.folderShown;
    }
    std::string name(const PathWalk& walk, const std::string& name) const
    {
        return utf8FromPath(pathFromUtf8(walk.folderShown) / pathFromUtf8(name));
    }
};
#else
PathWalk walkOutput(FileIo&, const std::string& given)
{
    return walkToLastName(given);
}

// For its lifetime the working directory is the folder the walk opened, so that the names the
// file calls take are looked up there and nowhere else: no link on the way to it can be
// swapped in between. The program has one thread; the old working directory comes back on
// every way out.
class InFolder final
{
public:
    explicit InFolder(const PathWalk& walk)
    {
#ifdef O_PATH
        previous_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
        previous_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
        if (previous_ < 0 || ::fchdir(walk.folder) != 0)
            error_ = errno;
    }
    ~InFolder()
    {
        if (previous_ >= 0) {
            if (error_ == 0 && ::fchdir(previous_) != 0)
                std::perror("vornic-patch: cannot return to the working directory");
            ::close(previous_);
        }
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

    int error() const
    {
        return error_;
    }
    std::string folder(const PathWalk&) const
    {
        return ".";
    }
    std::string name(const PathWalk&, const std::string& name) const
    {
        return name;
    }

private:
    int previous_ = -1;
    int error_ = 0;
};
#endif

// The file the rename will replace, looked at by its own name in its folder: a link that has
// appeared there since the walk is not followed. Windows tells which file a name is only of an
// opened file, and every link there was followed by name anyway.
int statusOfReplaced(FileIo& io, const std::string& name, RomFileStatus& out)
{
#ifdef _WIN32
    return io.statusOfPath(name, out);
#else
    return io.linkStatus(name, out);
#endif
}

std::string shownName(const PathWalk& walk)
{
    return utf8FromPath(pathFromUtf8(walk.folderShown) / pathFromUtf8(walk.lastName));
}

// Our temporary files for an output start with ".vp" and eight hex digits of its name, so that
// a later write of the same output knows the ones a crash left behind; six random digits make
// each one's name its own. Short, so that a name near the system's limit still leaves room.
std::string temporaryPrefixFor(const std::string& lastName)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : lastName)
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, ".vp%08X", static_cast<unsigned>(hash));
    return prefix;
}

constexpr std::size_t kRandomDigits = 6;
constexpr std::string_view kTemporarySuffix = ".tmp";

bool isTemporaryOf(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + kRandomDigits + kTemporarySuffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - kTemporarySuffix.size(), kTemporarySuffix.size(),
                     kTemporarySuffix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + kRandomDigits; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// Held on a temporary file for as long as it is written: a file of ours that nobody holds so
// is one a crash left behind. Windows needs none: a file open for writing cannot be removed.
bool holdAsBeingWritten([[maybe_unused]] int fd, [[maybe_unused]] bool wait)
{
#ifdef _WIN32
    return true;
#else
    return ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0;
#endif
}

// Removes the temporary files of this output that a crash left in its folder: ours by their
// name, the user's by their owner, regular files (never a link) that no writer holds. Anything
// else there is left alone.
void removeLeftoverTemporaries(FileIo& io, const InFolder& here, const PathWalk& walk,
                               const std::string& prefix)
{
    std::error_code error;
    fs::directory_iterator entries(diskPath(here.folder(walk)), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string entry = utf8FromPath(entries->path().filename());
        if (!isTemporaryOf(entry, prefix))
            continue;
        const std::string name = here.name(walk, entry);
        const int fd = io.openForReadingNoFollow(name);
        const ClosedOnExit file(io, fd);
        RomFileStatus opened, named;
        if (fd < 0 || io.status(fd, opened) != 0 || !opened.regularFile ||
            (opened.ownerKnown && opened.owner != io.currentUser()) ||
            !holdAsBeingWritten(fd, false))
            continue;
        // Still the file that was opened, and not one put in its place since.
        if (io.linkStatus(name, named) == 0 && named.device == opened.device &&
            named.inode == opened.inode)
            io.remove(name);
    }
}

// A new file with a short name in the output's folder, so that the rename stays within one
// file system.
int createTemporary(FileIo& io, const InFolder& here, const PathWalk& walk,
                    const std::string& prefix, std::string& temporary)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[kRandomDigits + 1];
        std::snprintf(digits, sizeof digits, "%06X", static_cast<unsigned>(random() & 0xFFFFFF));
        temporary = here.name(walk, prefix + digits + std::string(kTemporarySuffix));
        const int fd = io.createExclusive(temporary, kNewFilePermissions);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Why the file under the output's name must not be written over, or empty when it may be.
std::string refusalOf(const std::optional<RomFileStatus>& existing,
                      const std::optional<RomFileStatus>& rom, const std::string& romPath)
{
    if (!existing)
        return {}; // nothing there yet, or nothing the rename would not also meet
    // The walk followed every link on the way: one under the name now came since.
    if (existing->symbolicLink)
        return "a symbolic link took its name while it was being written";
    if (!existing->regularFile)
        return "it is not a regular file";
    if (rom && (existing->device != 0 || existing->inode != 0) && existing->device == rom->device &&
        existing->inode == rom->inode)
        return "it is the ROM image " + printableName(fullPath(romPath));
    return {};
}

// The bits the new file takes: those of the file it replaces when that file is the user's, so
// that a file the user made private stays private; never more than a new file gets when it is
// another user's, who could have set any bits on it. Empty when there is no file to replace.
std::optional<int> permissionsToKeep(FileIo& io, int fd,
                                     const std::optional<RomFileStatus>& existing)
{
    if (!existing || !existing->ownerKnown)
        return std::nullopt;
    if (existing->owner == io.currentUser())
        return static_cast<int>(existing->permissions);
    RomFileStatus fresh;
    if (io.status(fd, fresh) != 0)
        return static_cast<int>(existing->permissions & 0600); // the owner's own bits at most
    return static_cast<int>(existing->permissions & fresh.permissions);
}

// The output's folder, entered, and the file its name holds now: all that a write checks
// before it makes its temporary file.
struct OutputTarget {
    PathWalk walk;
    std::optional<InFolder> here; // entered once the walk got there
    std::string name{};           // the output's name, as the file calls take it there
    std::optional<RomFileStatus> existing{};
    std::string refusal{}; // why the output must not be written; empty when it may
};

void lookAtTarget(FileIo& io, const std::string& path, const std::string& romPath,
                  OutputTarget& target)
{
    target.walk = walkOutput(io, path);
    const PathWalk& walk = target.walk;
    if (!walk.refusal.empty()) {
        target.refusal = walk.refusal;
        return;
    }
    if (walk.error != 0) {
        target.refusal = fileErrorText(walk.error, path);
        return;
    }
    // Before the working directory moves: a relative path to the ROM names it from here.
    std::optional<RomFileStatus> rom;
    if (RomFileStatus status; !romPath.empty() && io.statusOfPath(romPath, status) == 0)
        rom = status;

    const InFolder& here = target.here.emplace(walk);
    if (here.error() != 0) {
        target.refusal = systemErrorText(here.error());
        return;
    }
    target.name = here.name(walk, walk.lastName);
    if (RomFileStatus status; statusOfReplaced(io, target.name, status) == 0)
        target.existing = status;
    target.refusal = refusalOf(target.existing, rom, romPath);
#ifdef _WIN32
    // Windows refuses to replace a read-only file, and would say so only once the new one is
    // written; Wine, whose root may, would replace it.
    std::error_code ignored;
    if (target.refusal.empty() && target.existing && target.existing->regularFile &&
        (fs::status(diskPath(target.name), ignored).permissions() & fs::perms::owner_write) ==
            fs::perms::none)
        target.refusal = fileErrorText(EACCES, target.name, FileAccess::Replace);
#endif
}

} // namespace

std::string wholeFileRefusal(const std::string& path, const std::string& romPath, FileIo& io)
{
    OutputTarget target;
    lookAtTarget(io, path, romPath, target);
    return target.refusal;
}

FileResult writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                          const std::string& romPath, FileIo& io)
{
    OutputTarget target;
    lookAtTarget(io, path, romPath, target);
    if (!target.refusal.empty())
        return {target.refusal};
    const PathWalk& walk = target.walk;
    const InFolder& here = *target.here;
    const std::string& targetName = target.name;
    const std::optional<RomFileStatus>& existing = target.existing;

    const std::string prefix = temporaryPrefixFor(walk.lastName);
    removeLeftoverTemporaries(io, here, walk, prefix);
    std::string temporaryName;
    const int fd = createTemporary(io, here, walk, prefix, temporaryName);
    if (fd < 0)
        return {systemErrorText(errno)};
    holdAsBeingWritten(fd, true);
    // A new file keeps the user's usual bits; where the old ones cannot be carried over, it
    // says so.
    std::string notice;
    if (const std::optional<int> kept = permissionsToKeep(io, fd, existing);
        kept && io.setPermissions(fd, *kept) != 0)
        notice = "The mode of " + printableName(shownName(walk)) + " could not be kept (" +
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
        // Said of the file replaced: another program holds it, or it is read-only.
        return {fileErrorText(reason, targetName, FileAccess::Replace)};
    }
    // So that the new name outlives a power loss. The file is whole under its name either way;
    // when the flush fails, the caller says that it may not last.
    FileResult result{{}, notice};
    if (io.syncDirectoryOf(targetName) != 0 && !cannotSyncFolders(errno))
        result.notDurable =
            "its folder could not be flushed to the disk (" + systemErrorText(errno) + ")";
    return result;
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

} // namespace VornicEditor
