// Reading a whole file, opened for reading only: the ROM image that bps makes its patch from,
// which must not change and which the patch's checksums cover byte for byte. Into memory at
// once, or a piece at a time for a reader that needs no more than a piece in hand.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace VornicEditor
{

struct WholeFileRead {
    std::vector<std::uint8_t> bytes;
    std::string error; // why it could not be read, such as "No such file or directory"

    bool ok() const { return error.empty(); }
};

// Refuses anything but a regular file before opening it, so that a FIFO does not hold the
// program waiting and a device is not read without end.
WholeFileRead readWholeFile(const std::string& path);

// The same file, with the same checks and the same words for what fails, read in order a
// piece at a time. A file that shrinks or grows while it is read fails: its bytes would be
// of neither version.
class FileInPieces final
{
public:
    explicit FileInPieces(const std::string& path);
    ~FileInPieces();
    FileInPieces(const FileInPieces&) = delete;
    FileInPieces& operator=(const FileInPieces&) = delete;

    // The file's size once opened, 0 otherwise.
    std::int64_t size() const { return size_; }
    // Fills buffer, which is not empty while bytes are left, with the next bytes: how many, 0
    // once every byte was read, -1 when the file cannot be read further, error() saying why.
    std::int64_t read(std::span<std::uint8_t> buffer);
    // Why the file could not be opened or read; empty while all is well.
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::int64_t done_ = 0;
    std::string error_;
};

} // namespace VornicEditor
