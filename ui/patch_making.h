// "Make a patch…": the patch that turns an original ROM image into the ROM the window works on,
// IPS or BPS by the name it is saved under, made by the same formats' code and written by the
// same safe output path as `vornic-patch diff ORIGINAL ROM -o NAME`, and said in its words.
#pragma once

#include "change/change_outcome.h"

#include <string>

namespace VornicEditor
{

struct PatchMade {
    ChangeOutcome outcome; // failed(): why nothing was written
    std::string said;      // what was written: "Wrote NAME: an IPS patch of 3 records, 27 bytes."
};

// The patch from original to rom, written to output (".ips" or ".bps"). The original being
// the ROM itself, an output naming either image, a name of neither format, and what IPS cannot
// carry (as diff refuses it), are refused with the reason.
PatchMade makePatch(const std::string& original, const std::string& rom, const std::string& output);

} // namespace VornicEditor
