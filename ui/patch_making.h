// "Make a patch…": the patch that turns an original ROM image into the ROM the window works on,
// IPS or BPS by the name it is saved under, made and written by the same code as
// `vornic-patch diff ORIGINAL ROM -o NAME` (change/patch_making.h), and said in its words.
#pragma once

#include "change/patch_making.h"

#include <string>

namespace VornicEditor
{

// failed(): why nothing was written, a sentence of its own; said: what was written.
using PatchMade = MadePatch;

// The patch from original to rom, written to output (".ips" or ".bps"). The original being
// the ROM itself, an output naming either image, a name of neither format, and what IPS cannot
// carry (as diff refuses it), are refused with the reason. progress, when given, shows a long
// comparing.
PatchMade makePatch(const std::string& original, const std::string& rom, const std::string& output,
                    RomProgress* progress = nullptr);

} // namespace VornicEditor
