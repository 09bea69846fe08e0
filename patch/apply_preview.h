// What Apply would do now, before it is pressed: for the visible list's selection and the
// value, every byte it would write with the byte that stands there now. The ROM is opened for
// reading only, so the preview also works on a ROM that Apply would not be let write. A
// journal waiting beside the ROM, which Apply puts back first, is read as put back.
#pragma once

#include "patch/patch_panel.h"
#include "rom/rom_reading.h"

#include <cstdint>
#include <vector>

namespace VornicEditor
{

struct BytePreview {
    std::int64_t offset = 0;
    std::uint8_t now = 0;
    std::uint8_t after = 0;
};

struct ApplyPreview {
    const PatchEntry* entry = nullptr; // nullptr: no selection in the visible list
    std::int32_t value = 0;            // the patch value Apply would use
    std::vector<BytePreview> bytes;    // in the order written; empty: Apply writes nothing
    RomRead read;                      // why the bytes now are not known, when they are not
};

ApplyPreview previewApply(const PatchPanel& panel);

} // namespace VornicEditor
