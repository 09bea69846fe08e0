#include "whole_file.h"

#include "rom_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace VornicEditor::Cli
{
namespace
{

namespace fs = std::filesystem;

// Names are UTF-8 inside the program; std::filesystem may read a plain string in the
// system's code page on Windows, which cannot spell every name.
fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// fopen, by the wide name on Windows, where a plain one is taken in the system's code page.
std::FILE* openFile(const fs::path& path, const char* mode)
{
#ifdef _WIN32
    // Not every C library of Windows knows fopen's "x" (msvcrt.dll predates it); _O_EXCL
    // refuses a file that exists everywhere.
    if (std::strchr(mode, 'x')) {
        int fd = -1;
        const errno_t rc =
            _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                      _SH_DENYNO, _S_IREAD | _S_IWRITE);
        if (rc != 0) {
            errno = rc;
            return nullptr;
        }
        std::FILE* file = _fdopen(fd, "wb");
        if (!file) {
            const int reason = errno;
            _close(fd);
            errno = reason;
        }
        return file;
    }
    const std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

int flushToDisk(std::FILE* file)
{
#ifdef _WIN32
    return _commit(_fileno(file));
#else
    return fsync(fileno(file));
#endif
}

// Opens a temporary file that did not exist before, in the directory of target so that the
// rename stays within one file system. The name starts with a dot to keep it out of sight.
std::FILE* createTemporaryBeside(const fs::path& target, fs::path& temporary)
{
    std::random_device seed;
    std::mt19937 random(seed());
    const fs::path directory = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08X", static_cast<unsigned>(random()));
        fs::path name = ".";
        name += target.filename();
        name += suffix;
        name += ".tmp";
        temporary = directory / name;
        // "x": fail rather than reuse a file someone else made under the same name.
        if (std::FILE* file = openFile(temporary, "wbx"))
            return file;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

} // namespace

FileResult writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const fs::path target = pathOf(path);
    fs::path temporary;
    std::FILE* file = createTemporaryBeside(target, temporary);
    if (!file)
        return {systemErrorText(errno)};

    const auto removeTemporary = [&temporary] {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    };
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         std::fflush(file) == 0 && flushToDisk(file) == 0;
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written) {
        const int reason = written ? errno : writeError;
        removeTemporary();
        return {systemErrorText(reason)};
    }

    std::error_code renameError;
    fs::rename(temporary, target, renameError);
    if (renameError) {
        removeTemporary();
        return {renameError.message()};
    }
    return {};
}

ByteRead readByteAt(const std::string& path, std::int64_t offset)
{
    ByteRead result;
    std::FILE* file = openFile(pathOf(path), "rb");
    if (!file) {
        result.error = systemErrorText(errno);
        return result;
    }
    std::error_code sizeError;
    const auto size = fs::file_size(pathOf(path), sizeError);
    if (sizeError) {
        result.error = sizeError.message();
    } else if (static_cast<std::int64_t>(size) <= offset) {
        result.size = static_cast<std::int64_t>(size);
    } else if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
        result.error = systemErrorText(errno);
    } else if (const int byte = std::fgetc(file); byte == EOF) {
        result.error = std::ferror(file) ? systemErrorText(errno) : "the file ended early";
    } else {
        result.byte = static_cast<std::uint8_t>(byte);
    }
    std::fclose(file);
    return result;
}

} // namespace VornicEditor::Cli
