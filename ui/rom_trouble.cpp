#include "ui/rom_trouble.h"

#include "files/utf8_path.h"
#include "patch/catalogue.h"
#include "rom/file_io.h"
#include "text/display_text.h"

#include <algorithm>
#include <cerrno>

namespace VornicEditor
{
namespace
{

std::int64_t reachOf(const PatchEntry& entry, std::span<const WriteTemplate> writes)
{
    // A write by the byte-count rule takes two bytes for a value above 255.
    const int largest = entry.maximum > 0 ? entry.maximum : kLargestPatchValue;
    std::int64_t reach = 0;
    for (const WriteTemplate& write : writes) {
        const std::int64_t count = write.count == ByteCount::ByRule ? byteCountFor(largest) : 1;
        reach = std::max(reach, std::int64_t{write.offset} + count);
    }
    return reach;
}

} // namespace

std::int64_t romSizeEntriesNeed()
{
    std::int64_t needed = 0;
    for (const PatchList list : {PatchList::Characters, PatchList::Physics})
        for (const PatchEntry& entry : entriesOf(list))
            needed = std::max({needed, reachOf(entry, entry.writesWhenMet),
                               reachOf(entry, entry.writesOtherwise)});
    return needed;
}

std::string romTrouble(const std::string& path, FileIo* io)
{
    FileIo& files = io ? *io : systemFileIo();
    RomFileStatus status;
    if (files.statusOfPath(path, status) != 0) {
        if (errno == ENOENT)
            return "There is no such file.";
        return "It cannot be looked at: " + systemErrorText(errno) + ".";
    }
    if (!status.regularFile) {
        std::error_code ignored;
        if (std::filesystem::is_directory(pathFromUtf8(path), ignored))
            return "It is a folder, not a ROM image.";
        return "It is not a regular file.";
    }
    if (const std::int64_t needed = romSizeEntriesNeed(); status.size < needed)
        return "It has " + std::to_string(status.size) + " bytes, but the entries write up to " +
               hexOffset(needed - 1) + ": it is smaller than they need and may not be the " +
               "right ROM image.";
    if (files.checkWritable(path) != 0)
        return "It cannot be written: " + fileErrorText(errno, path) + ".";
    return {};
}

} // namespace VornicEditor
