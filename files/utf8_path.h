// File names are UTF-8 everywhere in vornic-patch. std::filesystem takes a narrow string in
// the system's code page on Windows, which cannot spell every name, so names go in and out
// of it through these two.
#pragma once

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

} // namespace VornicEditor
