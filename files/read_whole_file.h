// Reading a whole file into memory, opened for reading only: the ROM image that bps makes its
// patch from, which must not change and which the patch's checksums cover byte for byte.
#pragma once

#include <cstdint>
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

} // namespace VornicEditor
