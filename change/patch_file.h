// The patch file that ips and bps write, whole or not at all (whole_file.h), told as a
// command's outcome: the reason it could not be written, or the notice that goes with it. A
// file written whole whose folder could not be flushed to the disk fails with status 1, saying
// that the file is there but may not survive a power loss.
#pragma once

#include "change/change_outcome.h"
#include "rom/file_io.h"

#include <cstdint>
#include <span>
#include <string>

namespace VornicEditor
{

// An outputPath of "-" is standard output, written in binary. romPath: the ROM the patch must
// never take the place of. On success the outcome names the
// patch file as written, so that a lost report is told as such. io: the system calls, which
// tests replace with ones that fail.
ChangeOutcome writePatchFile(const std::string& outputPath, std::span<const std::uint8_t> patch,
                             const std::string& romPath, FileIo& io = systemFileIo());

} // namespace VornicEditor
