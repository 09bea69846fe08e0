// Files as another program on Windows sees them, for the Windows test programs: whole files
// by their UTF-16 names, a second handle with the sharing that program asks for, and the
// system's own wording of an error.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace WindowsCheck
{

// A folder name with letters from several scripts and one beyond the Basic Multilingual
// Plane, as UTF-16 for the test's own calls and as the UTF-8 the program takes.
inline const std::filesystem::path kFolderBeyondAscii =
    L"ROMs \u00C4pfel \u03A9mega \u65E5\u672C \U0001F34C";
inline const std::string kFolderBeyondAsciiUtf8 = "ROMs \xC3\x84pfel \xCE\xA9mega "
                                                  "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8D\x8C";

inline bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The bytes of a file, or nullopt when it cannot be opened.
inline std::optional<std::string> readFile(const std::filesystem::path& path)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// What Windows itself says for an error, as the messages should quote it. Taken from the
// system here too, so that the tests hold in any language.
inline std::string windowsText(DWORD error)
{
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    std::string s(text, length);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == '.'))
        s.pop_back();
    return s;
}

// A second handle on the file, opened as another program would open it.
class OtherHandle final
{
public:
    OtherHandle(const std::filesystem::path& path, DWORD share)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~OtherHandle()
    {
        if (ok())
            CloseHandle(handle_);
    }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;

    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool writeAt(LONG offset, const std::string& bytes)
    {
        DWORD written = 0;
        return SetFilePointer(handle_, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
               WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                         nullptr) &&
               written == bytes.size();
    }
    // Up to count bytes from offset: fewer where the file ends.
    std::string readAt(LONG offset, DWORD count)
    {
        std::string bytes(count, '\0');
        DWORD read = 0;
        if (SetFilePointer(handle_, offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
            !ReadFile(handle_, bytes.data(), count, &read, nullptr))
            return {};
        bytes.resize(read);
        return bytes;
    }

private:
    HANDLE handle_;
};

} // namespace WindowsCheck
