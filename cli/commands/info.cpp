/*
 * Describes a patch file and tells whether it fits a ROM image. runInfo reads the patch and asks
 * each format's own test in turn to pick showIps, showBps or showUps; each of these reads the
 * patch's summary or header first and returns a usage error if that fails, before it prints a
 * line. The fit is worked out last and comes back as plain text, so a ROM that cannot be read or
 * does not match still gives a successful outcome.
 */
#include "cli/commands/commands.h"

#include "change/patch_messages.h"
#include "change/standard_streams.h"
#include "checksum/checksums.h"
#include "cli/rom_path.h"
#include "cli/text_output.h"
#include "files/read_whole_file.h"
#include "formats/bps_decoder.h"
#include "formats/copier_header.h"
#include "formats/ips_decoder.h"
#include "formats/ups_patch.h"
#include "rom/rom_journal.h"
#include "rom/rom_reading.h"
#include "text/display_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <tuple>

namespace VornicEditor::Cli
{
namespace
{

std::string bytesText(std::uint64_t count)
{
    return plural(count, "byte", "bytes");
}

// How many bytes a UTF-8 sequence with this first byte has, and the bits that byte gives the
// character; 0 for a byte no sequence starts with.
std::size_t utf8Length(std::uint8_t lead, std::uint32_t& bits)
{
    if (lead < 0x80) {
        bits = lead;
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of values below
    // 0x80. The mask drops the bits that mark the length: 0xC3 gives 0x03.
    if (lead >= 0xC2 && lead <= 0xDF) {
        bits = lead & 0x1FU;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        bits = lead & 0x0FU;
        return 3;
    }
    // 0xF4 is the last lead byte, as 0xF5 and above would start characters past U+10FFFF.
    if (lead >= 0xF0 && lead <= 0xF4) {
        bits = lead & 0x07U;
        return 4;
    }
    // Continuation bytes, 0x80 to 0xBF, end up here too. bits is left as it was, so the caller
    // must test for 0 before using it.
    return 0;
}

// Whether bytes are well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::span<const std::uint8_t> bytes)
{
    // Indexed by the sequence's length: the smallest character that needs that many bytes. E0 80
    // 80 decodes to 0, which is below the 0x800 of length 3 and so is an overlong form.
    constexpr std::array<std::uint32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < bytes.size();) {
        std::uint32_t point = 0;
        const std::size_t length = utf8Length(bytes[i], point);
        // Keeps bytes[i + k] below inside the span, and keeps a length of 0 from looping for ever.
        // A lead byte of 0xE2 with a single byte after it leaves 2 bytes for a length of 3 and is
        // refused.
        if (length == 0 || bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0U) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0x03 << 6 |
            // 0x29, which is 0xE9.
            point = point << 6 | (bytes[i + k] & 0x3FU);
        }
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// "Fits file.bin: yes, ..." only where apply takes the patch in place; "only to a new file"
// where it takes it with --output alone. A ROM that looks headered is said to.
constexpr std::string_view kOnlyToACopy = "only to a new file with --output: ";
// How much larger than the ROM a BPS patch's target may be for info to build it.
constexpr std::uint64_t kLargestBuiltBeyondTheRom = std::uint64_t{32} * 1024 * 1024;

// Judged by the size alone, so it is a hint and not a finding. It is empty for a ROM that does not
// look headered, which lets callers append it without a test.
std::string headeredNote(std::uint64_t size, const std::string& romName)
{
    return looksHeadered(size)
               ? "; " + romName + " looks headered (" + std::to_string(kCopierHeaderSize) +
                     " bytes more than a multiple of 32 KiB)"
               : "";
}

std::string ipsFitOf(const IpsSummary& summary, std::int64_t romSize, const std::string& romName)
{
    const std::string size = romName + " has " + bytesText(std::uint64_t(romSize));
    // Asked before the patch's reach is looked at, so a patch that declares too much gets a plain
    // no and is not offered a new file.
    if (!journalFits(summary.records, summary.bytes, romSize))
        return "no: " + size + ", and the patch declares more than any change to it can hold";
    // end is one past the last offset written, so 0 means that no record writes a byte. A patch
    // that only cuts the file still changes it and goes on below.
    if (summary.end == 0 && !summary.truncatedSize)
        return "yes, it writes nothing";
    const std::string upTo =
        summary.end > 0 ? ", and the patch writes up to " + hexOffset(summary.end - 1) : "";
    const std::int64_t patchedSize = summary.patchedSize(romSize);
    // The second test is for a patch that writes past the ROM's end and then cuts the file back:
    // the patched size can equal the ROM's there, yet the writes do not fit in place.
    if (patchedSize != romSize || summary.end > romSize)
        return std::string(kOnlyToACopy) + size + upTo + ", making " +
               bytesText(std::uint64_t(patchedSize));
    return "yes: " + size + upTo;
}

std::string ipsFit(const IpsSummary& summary, const std::string& romPath,
                   const std::string& romName)
{
    // Only the file's size is used from this read; unlike the BPS and UPS cases, no checksum of
    // the ROM is needed.
    const RomRead rom = readRom({}, romPath);
    if (!rom.ok())
        return "cannot tell. " + oneLine(rom.message());
    return ipsFitOf(summary, rom.fileSize, romName) +
           headeredNote(std::uint64_t(rom.fileSize), romName);
}

std::string bpsFitOf(std::span<const std::uint8_t> patch, const BpsHeader& header,
                     std::span<const std::uint8_t> rom, const std::string& romName)
{
    const std::uint32_t crc = crc32Of(rom);
    const bool isSource = rom.size() == header.sourceSize && crc == header.sourceCrc;
    // The ROM is looked at beneath a copier header only when, taken whole, it is not the source.
    const std::optional<std::span<const std::uint8_t>> beneath =
        isSource ? std::nullopt : beneathCopierHeader(rom, header.sourceSize, header.sourceCrc);
    if (isSource || beneath) {
        // From here on the patch is held against image, which leaves out the copier header where
        // there is one.
        const std::span<const std::uint8_t> image = beneath.value_or(rom);
        const std::string source =
            beneath ? romName + " has a " + std::to_string(kCopierHeaderSize) +
                          "-byte copier header, and beneath it the source's size and CRC32"
                    : romName + " has the source's size and CRC32";
        // Built as apply builds it, so that a patch whose actions apply refuses is no fit;
        // a target much larger than the ROM is only checked, in the memory the ROM takes.
        const bool build = header.targetSize <= image.size() + kLargestBuiltBeyondTheRom;
        // For an image of 16 MiB a target of up to 48 MiB is built, and a larger one goes to
        // checkBpsUnbuilt. Either way the refusal is read alike.
        const BpsRefusal refusal =
            build ? decodeBps(patch, image).refusal : checkBpsUnbuilt(patch, image);
        if (refusal.error != BpsReadError::None)
            return "no: " + source + ", but the patch " +
                   bpsReadErrorText(refusal, header, romName);
        // Compares the two sizes in the patch's header, not the ROM's own, so a copier header on
        // the ROM does not turn a patch that keeps the size into one that needs a new file.
        if (header.targetSize != header.sourceSize)
            return std::string(kOnlyToACopy) + source + ", and the patch makes " +
                   bytesText(header.targetSize) +
                   (build ? "" : ", whose CRC32 is checked when it is built");
        return "yes: " + source;
    }
    // Comes after the source test, so a patch whose source and target are the same file counts as
    // fitting and not as applied already.
    if (rom.size() == header.targetSize && crc == header.targetCrc)
        return "no, it is patched already: " + romName + " has the target's size and CRC32";
    return "no: " + romName + " has " + bytesText(rom.size()) + " and the CRC32 " + crc32Text(crc) +
           headeredNote(rom.size(), romName);
}

std::string bpsFit(std::span<const std::uint8_t> patch, const BpsHeader& header,
                   const std::string& romPath, const std::string& romName)
{
    const WholeFileRead rom = readWholeFile(romPath);
    if (!rom.ok())
        return "cannot tell. Cannot read " + printableName(romPath) + ": " + rom.error + ".";
    return bpsFitOf(patch, header, rom.bytes, romName);
}

// name: how the patch is shown; subject: how a message names it ("the patch p.ips").
CommandOutcome showIps(std::span<const std::uint8_t> patch, const std::string& name,
                       const std::string& subject, const std::string& romPath,
                       const std::string& romName, std::ostream& out)
{
    const IpsSummary summary = summarizeIps(patch);
    if (!summary.ok())
        return {kExitUsageError, subject + " " + ipsReadErrorText(summary.error, summary.errorAt)};
    out << name << ": an IPS patch\n";
    out << "  Records:  " << summary.records;
    if (summary.runs > 0)
        out << " (" << summary.runs << (summary.runs == 1 ? " is a run" : " are runs")
            << " of one byte)";
    out << '\n';
    // With nothing written there is no first or last offset to show, and end - 1 would be no
    // offset at all.
    if (summary.end > 0)
        out << "  Writes:   " << bytesText(summary.bytes) << ", from " << hexOffset(summary.first)
            << " to " << hexOffset(summary.end - 1) << '\n';
    if (summary.truncatedSize)
        out << "  Cuts to:  " << bytesText(*summary.truncatedSize) << '\n';
    out << "  Fits " << romName << ": " << ipsFit(summary, romPath, romName) << '\n';
    return {};
}

// The two files a BPS or UPS patch is between, under the names its format gives them, and the
// patch itself, each by its size and CRC-32.
template <typename Header>
void printEnds(std::ostream& out, const Header& header, std::size_t patchSize,
               const std::array<const char*, 2>& names)
{
    // Works for both header types because they name these fields alike. The caller's labels carry
    // their own padding, to the width of the patch label below, so that the columns line up.
    out << "  " << names[0] << bytesText(header.sourceSize) << ", CRC32 "
        << crc32Text(header.sourceCrc) << '\n';
    out << "  " << names[1] << bytesText(header.targetSize) << ", CRC32 "
        << crc32Text(header.targetCrc) << '\n';
    out << "  Patch:    " << bytesText(patchSize) << ", CRC32 " << crc32Text(header.patchCrc)
        << ", which its bytes have\n";
}

CommandOutcome showBps(std::span<const std::uint8_t> patch, const std::string& name,
                       const std::string& subject, const std::string& romPath,
                       const std::string& romName, std::ostream& out)
{
    const BpsHeaderRead read = readBpsHeader(patch);
    if (!read.ok())
        return {kExitUsageError,
                subject + " " + bpsReadErrorText(read.refusal, read.header, romName)};
    const BpsHeader& header = read.header;
    out << name << ": a BPS patch\n";
    printEnds(out, header, patch.size(), {"Source:   ", "Target:   "});
    if (header.metadataSize > 0) {
        // The metadata lies right before the actions: with actionsAt at 40 and a size of 30 it
        // starts at 10. The subtraction relies on readBpsHeader having accepted the header.
        const std::span<const std::uint8_t> metadata =
            patch.subspan(header.actionsAt - header.metadataSize, header.metadataSize);
        out << "  Metadata: ";
        // The metadata can be any bytes, so it is quoted only as well-formed UTF-8, and then
        // through printableName; otherwise its size alone is told.
        if (isUtf8(metadata))
            out << '"' << printableName(std::string(metadata.begin(), metadata.end())) << "\"\n";
        else
            out << bytesText(header.metadataSize) << ", not UTF-8 text\n";
    }
    out << "  Fits " << romName << ": " << bpsFit(patch, header, romPath, romName) << '\n';
    return {};
}

// Either file the patch is between fits: a UPS patch turns each into the other. In place only
// where both have one size, as apply-ips takes it.
std::string upsFit(const UpsHeader& header, const std::string& romPath, const std::string& romName)
{
    const WholeFileRead rom = readWholeFile(romPath);
    if (!rom.ok())
        return "cannot tell. Cannot read " + printableName(romPath) + ": " + rom.error + ".";
    const std::uint32_t crc = crc32Of(rom.bytes);
    // Answers for one of the two files: nullopt if the ROM is not that file, so that the caller
    // tries the next, or else the finished text. makes is the other file's size; where it equals
    // size the patch can go in place.
    const auto fits = [&](std::uint64_t size, std::uint32_t expected, std::uint64_t makes,
                          const char* which) -> std::optional<std::string> {
        if (rom.bytes.size() != size || crc != expected)
            return std::nullopt;
        const std::string has = romName + " has the " + which + " file's size and CRC32";
        if (makes == size)
            return "yes: " + has;
        return std::string(kOnlyToACopy) + has + ", and the patch makes a file of " +
               bytesText(makes) + " from it";
    };
    if (auto first = fits(header.sourceSize, header.sourceCrc, header.targetSize, "first"))
        return *first;
    if (auto second = fits(header.targetSize, header.targetCrc, header.sourceSize, "second"))
        return *second + " (taken back to the first)";
    // Either file beneath a copier header, which apply keeps.
    for (const auto& [size, expected, which] :
         {std::tuple{header.sourceSize, header.sourceCrc, "first"},
          std::tuple{header.targetSize, header.targetCrc, "second"}}) {
        // Reached only when the ROM taken whole is neither file. The first file is tried before
        // the second here too, and the first match gives the answer.
        if (!beneathCopierHeader(rom.bytes, size, expected))
            continue;
        const std::string has = romName + " has a " + std::to_string(kCopierHeaderSize) +
                                "-byte copier header, and beneath it the " + which +
                                " file's size and CRC32";
        // The patch's two sizes decide this, since the ROM's own size includes the copier header.
        return (header.sourceSize == header.targetSize ? "yes: " : std::string(kOnlyToACopy)) + has;
    }
    return "no: " + romName + " has " + bytesText(rom.bytes.size()) + " and the CRC32 " +
           crc32Text(crc) + headeredNote(rom.bytes.size(), romName);
}

CommandOutcome showUps(std::span<const std::uint8_t> patch, const std::string& name,
                       const std::string& subject, const std::string& romPath,
                       const std::string& romName, std::ostream& out)
{
    const UpsHeaderRead read = readUpsHeader(patch);
    if (!read.ok())
        return {kExitUsageError,
                subject + " " + upsReadErrorText(read.refusal, read.header, romName)};
    const UpsHeader& header = read.header;
    out << name << ": a UPS patch, which turns either file into the other\n";
    printEnds(out, header, patch.size(), {"First:    ", "Second:   "});
    out << "  Fits " << romName << ": " << upsFit(header, romPath, romName) << '\n';
    return {};
}

} // namespace

CommandOutcome runInfo(const Request& request, std::ostream& out)
{
    const std::string name = patchInputName(request.patchPath);
    const std::string subject = thePatch(request.patchPath);
    const WholeFileRead patch = readPatchInput(request.patchPath);
    if (!patch.ok())
        return {kExitFileError, "cannot read " + name + ": " + patch.error + "."};
    const std::string romPath = romPathToOpen(request.romPath);
    // Shown in the results as the request gave it, while romPath is the path opened and the one
    // that bpsFit and upsFit name when the ROM cannot be read.
    const std::string romName = printableName(request.romPath.value_or(kRomFileName));
    if (isIpsPatch(patch.bytes))
        return showIps(patch.bytes, name, subject, romPath, romName, out);
    if (isBpsPatch(patch.bytes))
        return showBps(patch.bytes, name, subject, romPath, romName, out);
    if (isUpsPatch(patch.bytes))
        return showUps(patch.bytes, name, subject, romPath, romName, out);
    return {kExitUsageError, subject + " " + unknownPatchText()};
}

} // namespace VornicEditor::Cli
