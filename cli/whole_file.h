// Writing a new file whole or not at all: the bytes go into a temporary file beside the
// target, are flushed to the disk, and only then take the target's name in one rename. A
// failure at any step removes the temporary file, and a file already under the target's name
// stays as it was. Reading the few bytes of an existing file, for the ROM image that ips may
// need one byte of, sits here too.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace VornicEditor::Cli
{

struct FileResult {
    std::string error; // the system's reason, such as "Permission denied"; empty on success

    bool ok() const { return error.empty(); }
};

FileResult writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

struct ByteRead {
    std::optional<std::uint8_t> byte;
    std::string error;     // the system's reason, when the file could not be read
    std::int64_t size = 0; // the size of the file, when it is too short to hold the offset
};

// The byte at offset of the file at path, opened for reading only.
ByteRead readByteAt(const std::string& path, std::int64_t offset);

} // namespace VornicEditor::Cli
