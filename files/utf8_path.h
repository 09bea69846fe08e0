// File names are UTF-8 everywhere in vornic-patch. std::filesystem takes a narrow string in
// the system's code page on Windows, which cannot spell every name, so names go in and out
// of it through these two.
#pragma once

#include "rom/system_path.h"

#include <filesystem>
#include <string>

namespace VornicEditor
{

inline std::filesystem::path pathFromUtf8(const std::string& name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// The name to hand std::filesystem for a call that looks at the disk. On Windows the full
// path, in its long form past 260 characters (rom/system_path.h): MinGW's library resolves
// neither a drive-relative path against its drive's own current folder nor a network path
// the way Windows does. Messages keep the name as given.
inline std::filesystem::path diskPath(const std::string& name)
{
#ifdef _WIN32
    return std::filesystem::path(windowsPath(fullPath(name)));
#else
    return pathFromUtf8(name);
#endif
}

} // namespace VornicEditor
