/*
 * Makes a patch file from two ROM images, after refusing requests whose file names already rule
 * them out. The format is settled first, then come the two comparisons with the ROM, and only then
 * does makePatchFile do the work. Each refusal made here ends by saying that the output was not
 * written, and an error from makePatchFile gets a capital so that it reads as a sentence too.
 */
#include "ui/patch_making.h"

#include "change/patch_making.h"
#include "change/same_file.h"
#include "text/printable_name.h"

#include <cctype>

namespace VornicEditor
{

PatchMade makePatch(const std::string& original, const std::string& rom, const std::string& output,
                    RomProgress* progress)
{
    PatchMade made;
    const std::string outputName = printableName(output);
    const std::string nothing = " " + outputName + " was not written.";
    const auto refuse = [&](int status, const std::string& why) {
        made.outcome = {status, why + nothing};
        return made;
    };
    const std::optional<PatchFormat> format = chosenPatchFormat(std::nullopt, output);
    // An empty format differs from both values, so this one test covers a name that gives no
    // format as well as one that gives another, and *format below is sure to hold a value.
    if (format != PatchFormat::Ips && format != PatchFormat::Bps)
        return refuse(kExitUsageError, "Cannot tell the patch's format from the name " +
                                           outputName + ": end it in .ips or .bps.");
    if (namesSameFile(original, rom))
        return refuse(kExitUsageError,
                      "The original " + printableName(original) +
                          " is the ROM image itself: a patch from it changes nothing.");
    if (namesSameFile(output, rom))
        return refuse(kExitUsageError, "The patch " + outputName + " names the ROM image " +
                                           printableName(rom) + ", which a patch never replaces.");

    // The same guard as the command line's: never over either image, never but a plain file.
    made = makePatchFile({original, rom, output, *format, {}, progress});
    // Worded after "vornic-patch: " there, a sentence of its own here.
    if (!made.outcome.error.empty())
        made.outcome.error[0] =
            char(std::toupper(static_cast<unsigned char>(made.outcome.error[0])));
    return made;
}

} // namespace VornicEditor
