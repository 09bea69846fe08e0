#include "rom/rom_transfer.h"

#include <cerrno>

namespace VornicEditor
{

bool writeFully(FileIo& io, int fd, const std::uint8_t* bytes, std::size_t count,
                std::int64_t offset)
{
    while (count > 0) {
        const std::int64_t n = io.writeAt(fd, bytes, count, offset);
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool readFully(FileIo& io, int fd, std::uint8_t* buffer, std::size_t count, std::int64_t offset,
               bool* endedEarly)
{
    while (count > 0) {
        const std::int64_t n = io.readAt(fd, buffer, count, offset);
        if (n < 0)
            return false;
        if (n == 0) {
            if (endedEarly)
                *endedEarly = true;
            errno = EIO;
            return false;
        }
        buffer += n;
        count -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

} // namespace VornicEditor
