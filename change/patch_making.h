// A patch from one ROM image to another, as `vornic-patch diff` and the window's "Make a
// patch…" make it: both images read whole, the patch made in the format chosen, written whole
// by the safe output path (patch_file.h), and what was written said in one sentence.
#pragma once

#include "change/change_outcome.h"
#include "rom/rom_progress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VornicEditor
{

enum class PatchFormat { Ips, Bps, Ups };

// The format a name such as "ips", "BPS" or "ups" stands for, in any case; none for any other.
std::optional<PatchFormat> patchFormatNamed(std::string_view name);

// The format given, or else the one the path's name ends in (".ips", ".BPS", ...); none when
// neither tells.
std::optional<PatchFormat> chosenPatchFormat(std::optional<PatchFormat> given,
                                             const std::string& path);

struct PatchToMake {
    std::string originalPath;
    std::string modifiedPath;
    std::string outputPath; // "-": standard output
    PatchFormat format = PatchFormat::Ips;
    std::vector<std::uint8_t> metadata{}; // BPS only
    // Told how far a BPS patch's comparing has come, and finished() before the patch is
    // written; nullptr: no one asks.
    RomProgress* progress = nullptr;
};

struct MadePatch {
    // failed(): why, worded after "vornic-patch: " and ending in "NAME was not written."
    ChangeOutcome outcome;
    std::string said; // "Wrote NAME: an IPS patch of 3 records, 27 bytes."
};

// Checks nothing of the names: the caller refuses outputs that would replace an image first.
MadePatch makePatchFile(const PatchToMake& request);

} // namespace VornicEditor
