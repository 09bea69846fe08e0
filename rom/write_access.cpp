#include "rom/write_access.h"

#include "rom/rom_writer.h"

#include <cerrno>

namespace VornicEditor
{

std::string writeRefusalOf(const std::string& path, FileIo& io)
{
    if (io.checkWritable(path) == 0)
        return {};
    return refusalText(RomError::CannotOpen, "write", path, errno, 0, 0);
}

} // namespace VornicEditor
