#include "rom/shared_folder_links.h"

#include "rom/file_io.h"
#include "rom/rom_writer.h"

#include <cerrno>
#include <deque>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace VornicEditor
{

PathWalk::PathWalk(PathWalk&& other) noexcept
    : folder(std::exchange(other.folder, -1)), folderShown(std::move(other.folderShown)),
      lastName(std::move(other.lastName)), refusal(std::move(other.refusal)), error(other.error)
{
}

PathWalk& PathWalk::operator=(PathWalk&& other) noexcept
{
    if (this != &other) {
        std::swap(folder, other.folder);
        folderShown = std::move(other.folderShown);
        lastName = std::move(other.lastName);
        refusal = std::move(other.refusal);
        error = other.error;
    }
    return *this;
}

#ifdef _WIN32

PathWalk::~PathWalk() = default;

PathWalk walkToLastName(const std::string& path)
{
    PathWalk walk;
    walk.lastName = path;
    return walk;
}

int openWithoutForeignLinks(const std::string&, int)
{
    errno = ENOSYS;
    return -1;
}

std::string foreignLinkOn(const std::string&)
{
    return {};
}

#else

PathWalk::~PathWalk()
{
    if (folder >= 0)
        ::close(folder);
}

namespace
{

// Links chained deeper than this are a loop, as the system itself would say.
constexpr int kMostLinksFollowed = 40;

// A folder held only to look names up in: no right to read it is needed.
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

template <typename Call> auto retryInterrupted(Call call)
{
    auto rc = call();
    for (int i = 0; rc < 0 && errno == EINTR && i < 100; ++i)
        rc = call();
    return rc;
}

// The names of a path in order, "." left out. A path that ends in its folder ("sub/", "sub/.")
// ends in "." here, so that its last name is that folder.
void appendNames(const std::string& path, std::deque<std::string>& names, bool atFront)
{
    std::deque<std::string> found;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(start, end - start);
        if (!name.empty() && name != ".")
            found.push_back(name);
        start = end + 1;
    }
    const std::string tail = path.size() >= 2 ? path.substr(path.size() - 2) : path;
    if (found.empty() || path.back() == '/' || tail == "/." || path == ".")
        found.push_back(".");
    names.insert(atFront ? names.begin() : names.end(), found.begin(), found.end());
}

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Why the system would not follow the link for this user, or empty when it would.
std::string refusalOf(int folder, const std::string& folderShown, const std::string& name,
                      const struct stat& link)
{
    struct stat shared {
    };
    constexpr mode_t kStickyAndWritableByAll = S_ISVTX | S_IWOTH;
    if (::fstat(folder, &shared) != 0 ||
        (shared.st_mode & kStickyAndWritableByAll) != kStickyAndWritableByAll ||
        link.st_uid == ::geteuid() || link.st_uid == shared.st_uid)
        return {};
    const std::string folderName = folderShown.empty() ? "." : folderShown;
    return printableName(joined(folderShown, name)) + " is a symbolic link of the user " +
           printableName(userName(static_cast<std::uint32_t>(link.st_uid))) +
           " in the shared folder " + printableName(folderName) +
           ", which the system does not follow for other users";
}

bool readLink(int folder, const std::string& name, std::string& target)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Takes the walk down into the folder name, closing the one it leaves.
bool enter(PathWalk& walk, const char* name, const std::string& shown)
{
    const int from = walk.folder >= 0 ? walk.folder : AT_FDCWD;
    const int next =
        retryInterrupted([&] { return ::openat(from, name, kFolderFlags | O_NOFOLLOW); });
    if (next < 0) {
        walk.error = errno == ELOOP ? ENOTDIR : errno; // turned into a link since the look
        return false;
    }
    if (walk.folder >= 0)
        ::close(walk.folder);
    walk.folder = next;
    walk.folderShown = shown;
    return true;
}

PathWalk fail(PathWalk walk, int error)
{
    walk.error = error;
    return walk;
}

} // namespace

// Too long: to be split once each link rule has a test that fails without it.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
PathWalk walkToLastName(const std::string& path)
{
    PathWalk walk;
    if (path.empty())
        return fail(std::move(walk), ENOENT);
    if (!enter(walk, path.front() == '/' ? "/" : ".", path.front() == '/' ? "/" : ""))
        return walk;
    std::deque<std::string> names;
    appendNames(path, names, false);
    int linksFollowed = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        const bool last = names.empty();
        struct stat st {
        };
        if (::fstatat(walk.folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last) {
                walk.lastName = name; // about to be made
                return walk;
            }
            return fail(std::move(walk), errno);
        }
        if (S_ISLNK(st.st_mode)) {
            if (++linksFollowed > kMostLinksFollowed)
                return fail(std::move(walk), ELOOP);
            walk.refusal = refusalOf(walk.folder, walk.folderShown, name, st);
            if (!walk.refusal.empty())
                return walk;
            std::string target;
            if (!readLink(walk.folder, name, target))
                return fail(std::move(walk), errno);
            if (target.empty())
                return fail(std::move(walk), ENOENT);
            // A relative link goes on from the folder that holds it, where the walk is.
            if (target.front() == '/' && !enter(walk, "/", "/"))
                return walk;
            appendNames(target, names, true);
            continue;
        }
        if (last) {
            walk.lastName = name;
            return walk;
        }
        if (!S_ISDIR(st.st_mode))
            return fail(std::move(walk), ENOTDIR);
        if (!enter(walk, name.c_str(), joined(walk.folderShown, name)))
            return walk;
    }
    return walk;
}

int openWithoutForeignLinks(const std::string& path, int flags)
{
    const PathWalk walk = walkToLastName(path);
    if (!walk.refusal.empty()) {
        errno = EACCES;
        return -1;
    }
    if (walk.error != 0) {
        errno = walk.error;
        return -1;
    }
    // The last name was no link when it was looked at: one that appears there since is not
    // followed.
    return retryInterrupted([&] {
        return ::openat(walk.folder, walk.lastName.c_str(),
                        flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    });
}

std::string foreignLinkOn(const std::string& path)
{
    return walkToLastName(path).refusal;
}

#endif

} // namespace VornicEditor
