// Paths as the system means them. A path the user gives is made absolute once, so that every
// message names the file that was meant, and on Windows each file call gets a name it can
// take at any length.
//
// On Windows the language's library is not enough for either: std::filesystem::absolute of
// MinGW's library takes a network path (\\server\share\x.bin) or a \\?\ path for one relative
// to the current drive's root, and so names another file. GetFullPathNameW is how Windows
// itself resolves a path: it keeps \\server\share\..., \\?\X:\... and \\?\UNC\... as they
// are, takes D:name against drive D's own current folder, and its ".." is the one every file
// call applies anyway, so that the file named stays the same.
#pragma once

#include <string>

namespace VornicEditor
{

// The path made absolute without reading the disk (on Windows with backslashes), or the
// path as given where that fails. Elsewhere the working directory goes in front of a relative
// path, and nothing is dropped: "dir/.." could name another file where dir is a link.
std::string fullPath(const std::string& path);

// A name as one word of a command line typed at the system's prompt: quoted where it holds
// a space or a character the prompt would read as its own ("..." on Windows, whose names hold
// no quote; '...' elsewhere, a ' in it as '\'').
std::string asOneWord(const std::string& name);

// Whether two names, or two whole paths, are one name to the file system: on Windows whatever
// their case, as its file systems compare names (ordinal, each letter upper-cased), elsewhere
// byte for byte.
bool sameName(const std::string& first, const std::string& second);

#ifdef _WIN32
// The UTF-16 name for Windows' file calls. Past the classic limit of 260 characters a call
// finds the file only by the \\?\ form of its full path (\\?\UNC\server\share\... for a
// network path), which is then given. Empty when the path is empty or not UTF-8.
std::wstring windowsPath(const std::string& path);
#endif

} // namespace VornicEditor
