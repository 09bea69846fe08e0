/*
 * Reads one regular file into memory, or hands back the reason as text with no bytes. It asks for
 * the type and the size first, reads that many bytes, then checks that the file really ends there.
 */
#include "read_whole_file.h"

#include "rom_io.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace VornicEditor::Cli
{

WholeFileRead readWholeFile(const std::string& path)
{
    namespace fs = std::filesystem;
    WholeFileRead result;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) {
        result.error = error.message();
        return result;
    }
    if (fs::is_directory(status)) {
        result.error = "It is a directory";
        return result;
    }
    // A pipe or device has no fixed length to read up to, and opening a pipe could block.
    if (!fs::is_regular_file(status)) {
        result.error = "It is not a regular file";
        return result;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        result.error = error.message();
        return result;
    }

    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        result.error = systemErrorText(errno);
        return result;
    }
    // An empty file needs no special case: zero bytes are asked for, zero come, and fgetc meets
    // the end.
    result.bytes.resize(static_cast<std::size_t>(size));
    const std::size_t read = std::fread(result.bytes.data(), 1, result.bytes.size(), file);
    // Kept at once, since later calls may change errno.
    const int readError = errno;
    // A file that grew or shrank while it was read would give checksums of neither version.
    if (read != result.bytes.size())
        result.error = std::ferror(file) ? systemErrorText(readError) : "The file ended early";
    else if (std::fgetc(file) != EOF)
        result.error = "The file grew while it was read";
    std::fclose(file);
    if (!result.ok())
        result.bytes.clear();
    return result;
}

} // namespace VornicEditor::Cli
