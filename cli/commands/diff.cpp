#include "cli/commands/commands.h"

#include "change/patch_file.h"
#include "change/patch_messages.h"
#include "change/standard_streams.h"
#include "checksum/checksums.h"
#include "cli/patch_metadata.h"
#include "cli/rom_path.h"
#include "files/read_whole_file.h"
#include "files/utf8_path.h"
#include "formats/bps_decoder.h"
#include "formats/bps_encoder.h"
#include "formats/ips_diff.h"
#include "formats/ups_patch.h"
#include "text/display_text.h"

#include <filesystem>
#include <ostream>

namespace VornicEditor::Cli
{
namespace
{

// The format the output's name ends in, in any case: ".ips", ".bps" or ".ups".
std::optional<PatchFormat> formatOfName(const std::string& path)
{
    const std::string extension = utf8FromPath(pathFromUtf8(path).extension());
    if (extension.size() < 2)
        return std::nullopt;
    return patchFormatNamed(std::string_view(extension).substr(1));
}

// Whether two names lead to the same file; false when either cannot be looked at.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(diskPath(a), diskPath(b), error) && !error;
}

} // namespace

CommandOutcome runDiff(const Request& request, std::ostream& out)
{
    const std::string original = printableName(request.originalPath);
    const std::string modified = printableName(request.modifiedPath);
    const std::string output = outputName(request.outputPath);
    const std::string nothing = " " + output + " was not written.";
    const std::optional<PatchFormat> format =
        request.format ? request.format : formatOfName(request.outputPath);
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
        if (sameFile(request.outputPath, image))
            return {kExitUsageError, "-o " + output + " names the ROM image " +
                                         printableName(image) + ", which a patch never replaces." +
                                         nothing};
    }

    const PatchMetadata metadata = patchMetadata(request.metadata);
    if (!metadata.ok())
        return {kExitFileError, metadata.error + nothing};
    const WholeFileRead from = readWholeFile(request.originalPath);
    if (!from.ok())
        return {kExitFileError, "cannot read " + original + ": " + from.error + "." + nothing};
    const WholeFileRead to = readWholeFile(request.modifiedPath);
    if (!to.ok())
        return {kExitFileError, "cannot read " + modified + ": " + to.error + "." + nothing};

    std::vector<std::uint8_t> patch;
    std::string made;
    if (*format == PatchFormat::Ips) {
        IpsDiff diff = diffAsIps(from.bytes, to.bytes);
        if (!diff.ok())
            return {kExitUsageError, ipsDiffErrorText(diff, original, modified) + "." + nothing};
        made = "an IPS patch of " + plural(diff.recordCount, "record", "records");
        if (diff.runCount > 0)
            made += " (" + std::to_string(diff.runCount) + " of them " +
                    (diff.runCount == 1 ? "a run" : "runs") + " of one byte)";
        patch = std::move(diff.bytes);
    } else if (*format == PatchFormat::Ups) {
        patch = encodeUps(from.bytes, to.bytes);
        const UpsHeader header = readUpsHeader(patch).header;
        made = "a UPS patch between CRC32 " + crc32Text(header.sourceCrc) + " (" +
               plural(from.bytes.size(), "byte", "bytes") + ") and CRC32 " +
               crc32Text(header.targetCrc) + " (" + plural(to.bytes.size(), "byte", "bytes") +
               "), which turns either into the other";
    } else {
        patch = encodeBps(from.bytes, to.bytes, metadata.bytes);
        // The encoder has worked out both CRC32s; they end the patch.
        const BpsHeader header = readBpsHeader(patch).header;
        made = "a BPS patch from CRC32 " + crc32Text(header.sourceCrc) + " (" +
               plural(from.bytes.size(), "byte", "bytes") + ") to CRC32 " +
               crc32Text(header.targetCrc) + " (" + plural(to.bytes.size(), "byte", "bytes") + ")";
    }

    CommandOutcome written = writePatchFile(request.outputPath, patch, request.originalPath);
    if (!written.error.empty())
        return written;
    out << "Wrote " << output << ": " << made << ", " << plural(patch.size(), "byte", "bytes")
        << ".\n";
    return written;
}

} // namespace VornicEditor::Cli
