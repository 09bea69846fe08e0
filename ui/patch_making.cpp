#include "ui/patch_making.h"

#include "change/change_targets.h"
#include "change/patch_file.h"
#include "change/patch_messages.h"
#include "checksum/checksums.h"
#include "files/read_whole_file.h"
#include "files/utf8_path.h"
#include "formats/bps_decoder.h"
#include "formats/bps_encoder.h"
#include "formats/ips_diff.h"
#include "rom/rom_writer.h"
#include "text/display_text.h"

#include <algorithm>
#include <cctype>

namespace VornicEditor
{
namespace
{

std::string extensionOf(const std::string& path)
{
    std::string extension = utf8FromPath(pathFromUtf8(path).extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

} // namespace

PatchMade makePatch(const std::string& original, const std::string& rom, const std::string& output)
{
    PatchMade made;
    const std::string outputName = printableName(output);
    const std::string nothing = " " + outputName + " was not written.";
    const auto refuse = [&](int status, const std::string& why) {
        made.outcome = {status, why + nothing};
        return made;
    };
    const std::string extension = extensionOf(output);
    if (extension != ".ips" && extension != ".bps")
        return refuse(kExitUsageError, "Cannot tell the patch's format from the name " +
                                           outputName + ": end it in .ips or .bps.");
    if (namesSameFile(original, rom))
        return refuse(kExitUsageError,
                      "The original " + printableName(original) +
                          " is the ROM image itself: a patch from it changes nothing.");
    if (namesSameFile(output, rom))
        return refuse(kExitUsageError, "The patch " + outputName + " names the ROM image " +
                                           printableName(rom) + ", which a patch never replaces.");

    const WholeFileRead from = readWholeFile(original);
    if (!from.ok())
        return refuse(kExitFileError,
                      "Cannot read " + printableName(original) + ": " + from.error + ".");
    const WholeFileRead to = readWholeFile(rom);
    if (!to.ok())
        return refuse(kExitFileError, "Cannot read " + printableName(rom) + ": " + to.error + ".");

    std::vector<std::uint8_t> patch;
    std::string what;
    if (extension == ".ips") {
        IpsDiff diff = diffAsIps(from.bytes, to.bytes);
        if (!diff.ok()) {
            std::string why = ipsDiffErrorText(diff, printableName(original), printableName(rom));
            if (!why.empty())
                why[0] = char(std::toupper(static_cast<unsigned char>(why[0])));
            return refuse(kExitUsageError, why + ".");
        }
        what = "an IPS patch of " + plural(diff.recordCount, "record", "records");
        patch = std::move(diff.bytes);
    } else {
        patch = encodeBps(from.bytes, to.bytes);
        const BpsHeader header = readBpsHeader(patch).header;
        what = "a BPS patch from CRC32 " + crc32Text(header.sourceCrc) + " (" +
               plural(from.bytes.size(), "byte", "bytes") + ") to CRC32 " +
               crc32Text(header.targetCrc) + " (" + plural(to.bytes.size(), "byte", "bytes") + ")";
    }
    // The same guard as the command line's: never over either image, never but a plain file.
    made.outcome = writePatchFile(output, patch, original);
    if (made.outcome.failed())
        return made;
    made.said =
        "Wrote " + outputName + ": " + what + ", " + plural(patch.size(), "byte", "bytes") + ".";
    return made;
}

} // namespace VornicEditor
