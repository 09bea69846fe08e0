/*
 * Makes the patch that turns one image into another and prints what makePatchFile says of it. The
 * format is settled first, then held against the metadata option, then the output path is compared
 * with images it must not replace, and last the metadata is read; each step can refuse before
 * makePatchFile is called. Nothing is printed on out unless that call succeeds.
 */
#include "cli/commands/commands.h"

#include "change/patch_making.h"
#include "change/same_file.h"
#include "change/standard_streams.h"
#include "cli/patch_metadata.h"
#include "cli/progress_line.h"
#include "cli/rom_path.h"
#include "text/printable_name.h"

#include <ostream>

namespace VornicEditor::Cli
{
CommandOutcome runDiff(const Request& request, std::ostream& out)
{
    const std::string output = outputName(request.outputPath);
    const std::string nothing = " " + output + " was not written.";
    const std::optional<PatchFormat> format = chosenPatchFormat(request.format, request.outputPath);
    // Standard output has no ending to tell a format from, so it gets a message of its own.
    // Together with the next check this makes sure that format holds a value wherever it is
    // dereferenced below.
    if (!format && request.outputPath == "-")
        return {kExitUsageError,
                "cannot tell the patch's format for standard output: give --format ips, bps or "
                "ups"};
    if (!format)
        return {kExitUsageError, "cannot tell the patch's format from the name " + output +
                                     ": end it in .ips, .bps or .ups, or give --format ips, bps "
                                     "or ups"};
    if (request.metadata && *format != PatchFormat::Bps)
        return {kExitUsageError, "--metadata goes into a BPS patch only, and " + output +
                                     " is not one: leave it out, or write a .bps patch." + nothing};
    // The patch takes the place of neither image, nor of file.bin; the original is guarded
    // as the ROM is, by the output file itself.
    for (const std::string& image : {request.modifiedPath, romPathToOpen(std::nullopt)}) {
        // The second path is the ROM opened when a request names none, so it is guarded even if it
        // is neither image of this diff.
        if (namesSameFile(request.outputPath, image))
            return {kExitUsageError, "-o " + output + " names the ROM image " +
                                         printableName(image) + ", which a patch never replaces." +
                                         nothing};
    }

    const PatchMetadata metadata = patchMetadata(request.metadata, request.outputPath);
    if (!metadata.ok())
        return {metadata.status, metadata.error + nothing};
    MadePatch made = makePatchFile({request.originalPath, request.modifiedPath, request.outputPath,
                                    *format, metadata.bytes, request.progress});
    if (!made.outcome.failed())
        out << made.said << '\n';
    return made.outcome;
}

} // namespace VornicEditor::Cli
