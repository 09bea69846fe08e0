// Whether a change could write the ROM, looked at before it is tried, for what the user sees
// first (the Apply button's tooltip): the file is never opened for writing, so that the look
// stands in no other program's way. A file another program holds is told only by such an
// open, so here it passes; the change itself then says so.
#pragma once

#include "rom/file_io.h"

#include <string>

namespace VornicEditor
{

// Why a change of the file at path would be refused as it opens the file for writing, in the
// words of that refusal (a read-only file: "Permission denied: the file is read-only; ..."),
// or empty when it may be written.
std::string writeRefusalOf(const std::string& path, FileIo& io = systemFileIo());

} // namespace VornicEditor
