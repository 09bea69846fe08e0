// Whether a ROM image can be worked on, looked at when the editor starts on it or opens it,
// so that a ROM that is missing, a folder, too small for the entries or not writable is told
// at once, not at the first Apply or tooltip that reads it. Only looks: nothing is written,
// and the file is never opened for writing.
#pragma once

#include <cstdint>
#include <string>

namespace VornicEditor
{

class FileIo;

// The size a ROM image needs for every entry of both lists to fit, at their largest values.
std::int64_t romSizeEntriesNeed();

// Why the ROM at path cannot be worked on, in one or two sentences; empty when it can.
std::string romTrouble(const std::string& path, FileIo* io = nullptr);

} // namespace VornicEditor
