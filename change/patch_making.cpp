/*
 * Reads two images whole, encodes the difference in the format asked for, and has the result
 * written and described. makePatchFile leads: it reads both files, calls encoded for the patch and
 * its description, and passes the bytes to writePatchFile. Nothing is written until both reads and
 * the encoding have succeeded. The two format functions stand apart from this and settle which
 * format a name or a path asks for.
 */
#include "change/patch_making.h"

#include "change/patch_file.h"
#include "change/patch_messages.h"
#include "change/standard_streams.h"
#include "checksum/checksums.h"
#include "files/read_whole_file.h"
#include "files/utf8_path.h"
#include "formats/bps_decoder.h"
#include "formats/bps_encoder.h"
#include "formats/ips_diff.h"
#include "formats/ups_patch.h"
#include "text/display_text.h"
#include "text/printable_name.h"

namespace VornicEditor
{
namespace
{

// A non-empty error means that patch and what are not filled in.
struct Encoded {
    std::vector<std::uint8_t> patch;
    std::string what; // "an IPS patch of 3 records"
    std::string error;
};

Encoded encoded(const PatchToMake& request, const WholeFileRead& from, const WholeFileRead& to)
{
    const std::string sizes[] = {plural(from.bytes.size(), "byte", "bytes"),
                                 plural(to.bytes.size(), "byte", "bytes")};
    Encoded made;
    switch (request.format) {
    case PatchFormat::Ips: {
        IpsDiff diff = diffAsIps(from.bytes, to.bytes);
        // The one format here whose encoding can be refused; the others leave error empty.
        if (!diff.ok()) {
            made.error = ipsDiffErrorText(diff, printableName(request.originalPath),
                                          printableName(request.modifiedPath));
            return made;
        }
        made.what = "an IPS patch of " + plural(diff.recordCount, "record", "records");
        // Runs are counted among the records: "an IPS patch of 3 records (1 of them a run of one
        // byte)".
        if (diff.runCount > 0)
            made.what += " (" + std::to_string(diff.runCount) + " of them " +
                         (diff.runCount == 1 ? "a run" : "runs") + " of one byte)";
        made.patch = std::move(diff.bytes);
        return made;
    }
    case PatchFormat::Ups: {
        made.patch = encodeUps(from.bytes, to.bytes);
        // The checksums are read back from the patch just made, which saves taking them over both
        // images again.
        const UpsHeader header = readUpsHeader(made.patch).header;
        made.what = "a UPS patch between CRC32 " + crc32Text(header.sourceCrc) + " (" + sizes[0] +
                    ") and CRC32 " + crc32Text(header.targetCrc) + " (" + sizes[1] +
                    "), which turns either into the other";
        return made;
    }
    case PatchFormat::Bps:
        break;
    }
    {
        // The block destroys progressEnds as soon as the encoder is done, before the patch is
        // written.
        const ProgressEnds progressEnds(request.progress);
        made.patch = encodeBps(from.bytes, to.bytes, request.metadata, request.progress);
    }
    // The encoder has worked out both CRC32s; they end the patch.
    const BpsHeader header = readBpsHeader(made.patch).header;
    made.what = "a BPS patch from CRC32 " + crc32Text(header.sourceCrc) + " (" + sizes[0] +
                ") to CRC32 " + crc32Text(header.targetCrc) + " (" + sizes[1] + ")";
    return made;
}

} // namespace

std::optional<PatchFormat> patchFormatNamed(std::string_view name)
{
    std::string lower(name);
    // Lowers ASCII letters alone, so the answer does not hang on the locale.
    for (char& c : lower)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    if (lower == "ips")
        return PatchFormat::Ips;
    if (lower == "bps")
        return PatchFormat::Bps;
    if (lower == "ups")
        return PatchFormat::Ups;
    return std::nullopt;
}

std::optional<PatchFormat> chosenPatchFormat(std::optional<PatchFormat> given,
                                             const std::string& path)
{
    if (given)
        return given;
    const std::string extension = utf8FromPath(pathFromUtf8(path).extension());
    // The extension keeps its dot, so "game" gives "" and "game." gives ".", both too short to
    // name a format. The check also keeps substr(1) from throwing on an empty one.
    if (extension.size() < 2)
        return std::nullopt;
    return patchFormatNamed(std::string_view(extension).substr(1));
}

MadePatch makePatchFile(const PatchToMake& request)
{
    MadePatch made;
    const std::string output = outputName(request.outputPath);
    // Takes why without its full stop, adds it and names the output as not written. It returns a
    // copy of made, whose said is still empty.
    const auto refuse = [&](int status, const std::string& why) {
        made.outcome = {status, why + ". " + output + " was not written."};
        return made;
    };
    const WholeFileRead from = readWholeFile(request.originalPath);
    if (!from.ok())
        return refuse(kExitFileError,
                      "cannot read " + printableName(request.originalPath) + ": " + from.error);
    const WholeFileRead to = readWholeFile(request.modifiedPath);
    if (!to.ok())
        return refuse(kExitFileError,
                      "cannot read " + printableName(request.modifiedPath) + ": " + to.error);
    Encoded encoding = encoded(request, from, to);
    // A usage error, not a file error: both images were read, but the format cannot hold their
    // difference.
    if (!encoding.error.empty())
        return refuse(kExitUsageError, encoding.error);

    made.outcome = writePatchFile(request.outputPath, encoding.patch, request.originalPath);
    // failed() goes by the error text, so a patch written but perhaps not durable gets no "Wrote"
    // sentence.
    if (!made.outcome.failed())
        made.said = "Wrote " + output + ": " + encoding.what + ", " +
                    plural(encoding.patch.size(), "byte", "bytes") + ".";
    return made;
}

} // namespace VornicEditor
