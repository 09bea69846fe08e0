// What bps makes of the ROM image and the writes of a command line: the ROM read whole as the
// source, the writes applied to a copy of it in memory, with the checks the ROM writer makes,
// as the target, and the BPS patch from the one to the other. The ROM is only read.
#pragma once

#include "rom/rom_writer.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace VornicEditor::Cli
{

struct BpsExport {
    std::string error;              // one message naming the ROM; empty on success
    std::vector<RomChange> changes; // each write's bytes before and after, in order
    std::uint32_t sourceCrc = 0;
    std::uint32_t targetCrc = 0;
    std::vector<std::uint8_t> patch; // the whole patch file

    bool ok() const { return error.empty(); }
};

// romPath names the ROM in messages as it is given. metadata: what the patch carries besides.
BpsExport makeBpsPatch(const std::string& romPath, std::span<const RomWrite> writes,
                       std::span<const std::uint8_t> metadata = {});

} // namespace VornicEditor::Cli
