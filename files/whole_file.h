// Writing a file other than the ROM (an IPS patch, say) whole or not at all: the bytes go
// into a temporary file beside the target, are flushed to the disk, and only then take the
// target's name in one rename, after which the directory is flushed too. A failure at any
// step removes the temporary file, and a file already under the target's name stays as it
// was. The ROM image itself and anything that is not a plain file are never written over; a
// symbolic link is followed and the file it names replaced, but only where the system would
// follow it for this user, at every name of the path (not another user's link in a sticky
// folder such as /tmp: shared_folder_links.h). The new file keeps the mode of the user's file
// it replaces; otherwise it gets the mode new files get (0666 less the umask), never more.
// Temporary files a crash left behind for the same output are removed by its next write.
// Reading the few bytes of an existing file, for the ROM image that ips may need one byte
// of, sits here too.
#pragma once

#include "rom/rom_writer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace VornicEditor
{

struct FileResult {
    std::string error;    // the system's reason, such as "Permission denied"; empty on success
    std::string notice{}; // what the user should hear of a file that was written, or empty
    // Why the file, whole under its name, may not outlive a power loss (its folder could not
    // be flushed to the disk); empty when it is as safe as the system makes it.
    std::string notDurable{};

    bool ok() const { return error.empty(); }
};

// romPath: the ROM image of the command, refused as a target whatever path leads to it. io:
// the system calls, which tests replace with ones that fail.
FileResult writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                          const std::string& romPath = kRomFileName, FileIo& io = systemFileIo());

// Why writeWholeFile would refuse path before its first byte, in its words (a missing folder,
// a folder or a FIFO at the name, a link the system would not follow, the ROM image itself);
// empty when it would go on. For a file written after another change, so that the change can
// be refused first. What only the write itself meets, such as a full disk, is not known here.
std::string wholeFileRefusal(const std::string& path, const std::string& romPath = kRomFileName,
                             FileIo& io = systemFileIo());

struct ByteRead {
    std::optional<std::uint8_t> byte;
    std::string error;     // the system's reason, when the file could not be read
    std::int64_t size = 0; // the size of the file, when it is too short to hold the offset
};

// The byte at offset of the file at path, read through the ROM reader: opened for reading
// only, and refused unless it is a regular file.
ByteRead readByteAt(const std::string& path, std::int64_t offset);

} // namespace VornicEditor
