// Paths a neighbour could bend. In a sticky folder that everyone may write (such as /tmp) the
// system follows a symbolic link only for the link's owner, or when the link belongs to the
// folder's owner; elsewhere it follows every link. A system that has that protection turned off
// (fs.protected_symlinks = 0) follows them all, and another user's link there can then send a
// file the user writes, or the ROM the user changes, to any file of the user's. So the program
// resolves the paths it writes through itself, one name at a time, keeping the rule at every
// name of the path and not only the last one, and holding each folder open on the way, so that
// no name already passed can be swapped for a link before the file is used. A relative link is
// resolved from the folder that holds it, as the system does.
// Nothing of this exists on Windows, whose files have no owners as numbers and no sticky bit:
// there the calls below use the path as given.
#pragma once

#include <string>

namespace VornicEditor
{

// Where a path leads: the folder that holds its last name, open, and that name, which is no
// symbolic link (each link on the way, the last name's too, has been followed) and may not
// exist yet.
class PathWalk final
{
public:
    PathWalk() = default;
    PathWalk(PathWalk&& other) noexcept;
    PathWalk& operator=(PathWalk&& other) noexcept;
    PathWalk(const PathWalk&) = delete;
    PathWalk& operator=(const PathWalk&) = delete;
    ~PathWalk();

    bool ok() const { return refusal.empty() && error == 0; }

    // The folder as a descriptor (only for looking up names in it), or -1: on failure, and on
    // Windows, where lastName is then the whole path.
    int folder = -1;
    std::string folderShown; // the folder as a path, for messages
    std::string lastName;
    // Why the system would not follow a link on the way for this user, naming the link, its
    // owner and its folder; empty when none was met.
    std::string refusal;
    int error = 0; // the errno value of any other failure, such as ENOENT for a missing folder
};

// Follows path to its last name; that name may be missing, but every folder before it must be
// there.
PathWalk walkToLastName(const std::string& path);

// Opens the existing file at path with open(2)'s flags, every link on the way followed only as
// the rule above allows: -1 with errno EACCES where a link is refused, as the system itself
// says where it keeps the rule.
int openWithoutForeignLinks(const std::string& path, int flags);

// The refusal openWithoutForeignLinks met on path, for the message, or empty.
std::string foreignLinkOn(const std::string& path);

} // namespace VornicEditor
