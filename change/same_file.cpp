#include "change/same_file.h"

#include "change/standard_streams.h"
#include "files/utf8_path.h"
#include "rom/file_io.h"
#include "rom/system_path.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace VornicEditor
{
namespace
{

namespace fs = std::filesystem;

using Identity = std::pair<std::uint64_t, std::uint64_t>;

// The file or folder the path names now, by the system's numbers for it; none where it names
// nothing or the system gives no numbers.
std::optional<Identity> identityOf(const std::string& path)
{
    RomFileStatus status;
    if (systemFileIo().statusOfPath(path, status) != 0 || (status.device == 0 && status.inode == 0))
        return std::nullopt;
    return Identity{status.device, status.inode};
}

// A full path split after its last separator. The folder keeps the separator: "C:\" and
// "\\server\share\" are folders, where "C:" would be that drive's current folder.
struct Place {
    std::string folder;
    std::string name;
};

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
#else
constexpr std::string_view kSeparators = "/";
#endif

Place splitAtName(const std::string& full)
{
    const std::size_t last = full.find_last_of(kSeparators);
    if (last == std::string::npos)
        return {"", full};
    return {full.substr(0, last + 1), full.substr(last + 1)};
}

// Where writing path would put its file: the folder and the name there, a link at the name
// followed as a write follows it, to a file that need not exist yet.
Place placeWritten(const std::string& path)
{
    FileIo& io = systemFileIo();
    Place place = splitAtName(fullPath(path));
    constexpr int kLinkLimit = 40; // as the system follows links, no further
    for (int hops = 0; hops < kLinkLimit; ++hops) {
        const std::string at = place.folder + place.name;
        RomFileStatus status;
        if (io.linkStatus(at, status) != 0 || !status.symbolicLink)
            break;
        std::error_code error;
        const fs::path target = fs::read_symlink(diskPath(at), error);
        if (error || target.empty())
            break;
        const std::string next = utf8FromPath(target);
        place = splitAtName(fullPath(target.is_absolute() ? next : place.folder + next));
    }
    return place;
}

bool samePlace(const Place& first, const Place& second)
{
    if (!sameName(first.name, second.name))
        return false;
    const std::optional<Identity> firstFolder =
        identityOf(first.folder.empty() ? "." : first.folder);
    const std::optional<Identity> secondFolder =
        identityOf(second.folder.empty() ? "." : second.folder);
    if (firstFolder || secondFolder)
        return firstFolder == secondFolder;
    // Neither folder is there to be looked at (nothing can be written into it anyway): their
    // full names are all there is to go by.
    return sameName(first.folder, second.folder);
}

} // namespace

bool namesSameFile(const std::string& first, const std::string& second)
{
    if (first == kStandardInputName || second == kStandardInputName)
        return false;
    const std::optional<Identity> firstFile = identityOf(first);
    const std::optional<Identity> secondFile = identityOf(second);
    if (firstFile && secondFile)
        return *firstFile == *secondFile;
    return samePlace(placeWritten(first), placeWritten(second));
}

} // namespace VornicEditor
