#include "rom/system_path.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace VornicEditor
{

#ifdef _WIN32
namespace
{

std::wstring wideFromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

std::string utf8FromWide(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), bytes, nullptr, nullptr);
    return text;
}

// GetFullPathNameW's answer, or empty where it has none. It reads no disk.
std::wstring fullWidePath(const std::wstring& path)
{
    if (path.empty())
        return {};
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length); // the size it needs, terminating zero included
    }
}

bool startsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// CreateDirectoryW's limit, a little below MAX_PATH, holds for every call below it.
constexpr std::size_t kLongestClassicPath = MAX_PATH - 12;

} // namespace

std::string fullPath(const std::string& path)
{
    const std::wstring full = fullWidePath(wideFromUtf8(path));
    return full.empty() ? path : utf8FromWide(full);
}

bool sameName(const std::string& first, const std::string& second)
{
    if (first == second)
        return true;
    const std::wstring a = wideFromUtf8(first);
    const std::wstring b = wideFromUtf8(second);
    return !a.empty() && !b.empty() &&
           CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring windowsPath(const std::string& path)
{
    std::wstring wide = wideFromUtf8(path);
    if (wide.size() < kLongestClassicPath || startsWith(wide, L"\\\\?\\"))
        return wide;
    const std::wstring full = fullWidePath(wide);
    if (full.size() < kLongestClassicPath || startsWith(full, L"\\\\?\\") ||
        startsWith(full, L"\\\\.\\"))
        return full.empty() ? wide : full;
    // \\?\ turns off the system's own resolving, which fullWidePath has done already.
    if (startsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
#else
std::string fullPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

bool sameName(const std::string& first, const std::string& second)
{
    return first == second;
}
#endif

std::string asOneWord(const std::string& name)
{
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || std::isalnum(byte) ||
               std::string_view("._-+/\\:,=@~").find(c) != std::string_view::npos;
    });
    if (plain)
        return name;
#ifdef _WIN32
    return "\"" + name + "\"";
#else
    std::string quoted = "'";
    for (const char c : name)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

} // namespace VornicEditor
