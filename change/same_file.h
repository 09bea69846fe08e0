// Whether two paths the user gave lead to one file, so that no output of a command takes the
// place of the ROM, a patch it reads, or its other output. Files are told apart by what the
// system knows them by, never by their spelling: on Windows a network path, a \\?\ path, a
// drive-relative one and the same path in another case can each name the file a plain path
// names, and the language's library resolves some of those against the wrong folder.
#pragma once

#include <string>

namespace VornicEditor
{

// For files that exist, whether they are one file by the system's numbers for it (device and
// inode; on Windows the volume's serial number and the file's index), whatever led to it:
// "./x" and "x", a symbolic link and its target, two hard links. For a name of no file yet,
// whether writing them would make one file: the same folder, by its numbers, and the same
// name in it as the file system compares names. "-" is standard output and names no file here.
bool namesSameFile(const std::string& first, const std::string& second);

} // namespace VornicEditor
