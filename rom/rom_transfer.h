// Whole transfers over a FileIo: a call may move fewer bytes than asked, and a short count
// is never taken for the whole.
#pragma once

#include "rom/file_io.h"

#include <cstddef>
#include <cstdint>

namespace VornicEditor
{

// Writes all count bytes, going on after a short write; a write that makes no progress
// counts as a full disk. A failed write may still have moved some of its bytes.
bool writeFully(FileIo& io, int fd, const std::uint8_t* bytes, std::size_t count,
                std::int64_t offset);

// Reads all count bytes. A file that ends first fails with EIO (it shrank under us), and
// sets endedEarly where given.
bool readFully(FileIo& io, int fd, std::uint8_t* buffer, std::size_t count, std::int64_t offset,
               bool* endedEarly = nullptr);

} // namespace VornicEditor
