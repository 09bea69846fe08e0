/*
 * Makes a BPS patch from the ROM image to that image with the chosen entries applied, and saves it
 * to the output path. The entries, the metadata and the patch are prepared in turn, and a failure
 * in any of them returns before writePatchFile is called. The change lines and the two CRC32s are
 * printed only once the patch has been saved.
 */
#include "cli/commands/commands.h"

#include "change/patch_file.h"
#include "change/standard_streams.h"
#include "cli/bps_patch.h"
#include "cli/change_writes.h"
#include "cli/patch_metadata.h"
#include "cli/rom_path.h"
#include "cli/text_output.h"

#include <cstdio>
#include <ostream>

namespace VornicEditor::Cli
{
namespace
{

// "1A2B3C4D", as patching programs show a CRC32.
std::string hexCrc(std::uint32_t crc)
{
    // Eight digits and the terminating zero: a 32-bit value never needs more, so snprintf does not
    // cut it short.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
    return text;
}

} // namespace

CommandOutcome runBps(const Request& request, std::ostream& out)
{
    const EntryChoices chosen = chooseEntries(request.entries);
    if (!chosen.ok())
        return {kExitUsageError, chosen.error};
    const ChangeWrites change = writesOf(chosen.choices);
    const std::string rom = romPathToOpen(request.romPath);
    const std::string output = outputName(request.outputPath);
    const PatchMetadata metadata = patchMetadata(request.metadata, request.outputPath);
    if (!metadata.ok())
        return {metadata.status, metadata.error + " " + output + " was not written."};
    const BpsExport bps = makeBpsPatch(rom, change.writes, metadata.bytes);
    if (!bps.ok())
        return {kExitFileError, bps.error + " " + output + " was not written."};

    CommandOutcome written = writePatchFile(request.outputPath, bps.patch, rom);
    if (!written.error.empty())
        return written;

    printByChoice(out, chosen.choices, change, bps.changes, changeLine);
    out << "Wrote " << output << ": a BPS patch from CRC32 " << hexCrc(bps.sourceCrc)
        << " to CRC32 " << hexCrc(bps.targetCrc) << ".\n";
    return written;
}

} // namespace VornicEditor::Cli
