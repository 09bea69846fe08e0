#include "cli/commands/commands.h"

#include "change/patch_messages.h"
#include "change/standard_streams.h"
#include "checksum/checksums.h"
#include "cli/rom_path.h"
#include "cli/text_output.h"
#include "files/read_whole_file.h"
#include "formats/bps_decoder.h"
#include "formats/ips_decoder.h"
#include "patch/rom_reading.h"
#include "text/display_text.h"

#include <algorithm>
#include <ostream>

namespace VornicEditor::Cli
{
namespace
{

constexpr std::string_view kIpsMagic = "PATCH";

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic)
{
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

std::string bytesText(std::uint64_t count)
{
    return plural(count, "byte", "bytes");
}

// "Fits file.bin: yes, ..." for an IPS patch: every record inside the ROM, which is never made
// longer. last: the last offset the records write, or -1 when there are none.
std::string ipsFit(std::int64_t last, const std::string& romPath, const std::string& romName)
{
    const RomRead rom = readRom({}, romPath);
    if (!rom.ok())
        return "cannot tell. " + oneLine(rom.message());
    const std::string size = romName + " has " + bytesText(std::uint64_t(rom.fileSize));
    if (last < 0)
        return "yes, it writes nothing";
    if (last >= rom.fileSize)
        return "no: " + size + ", and the patch writes up to " + hexOffset(last);
    return "yes: " + size + ", and the patch writes up to " + hexOffset(last);
}

std::string bpsFit(const BpsHeader& header, const std::string& romPath, const std::string& romName)
{
    const WholeFileRead rom = readWholeFile(romPath);
    if (!rom.ok())
        return "cannot tell. Cannot read " + printableName(romPath) + ": " + rom.error + ".";
    const std::uint32_t crc = crc32Of(rom.bytes);
    const auto is = [&](std::uint64_t size, std::uint32_t expected) {
        return rom.bytes.size() == size && crc == expected;
    };
    if (is(header.sourceSize, header.sourceCrc))
        return "yes: " + romName + " has the source's size and CRC32";
    if (is(header.targetSize, header.targetCrc))
        return "no, it is patched already: " + romName + " has the target's size and CRC32";
    return "no: " + romName + " has " + bytesText(rom.bytes.size()) + " and the CRC32 " +
           crc32Text(crc);
}

// name: how the patch is shown; subject: how a message names it ("the patch p.ips").
CommandOutcome showIps(std::span<const std::uint8_t> patch, const std::string& name,
                       const std::string& subject, const std::string& romPath,
                       const std::string& romName, std::ostream& out)
{
    const IpsDecoding decoding = decodeIps(patch);
    if (!decoding.ok())
        return {kExitUsageError, subject + " " + ipsReadErrorText(decoding)};
    std::size_t runs = 0;
    std::uint64_t bytes = 0;
    std::int64_t first = 0;
    std::int64_t last = -1;
    for (const IpsPatchRecord& record : decoding.records) {
        runs += record.run ? 1 : 0;
        bytes += record.data.size();
        const std::int64_t end = std::int64_t{record.offset} + std::int64_t(record.data.size());
        first = last < 0 ? record.offset : std::min<std::int64_t>(first, record.offset);
        last = std::max(last, end - 1);
    }
    out << name << ": an IPS patch\n";
    out << "  Records:  " << decoding.records.size();
    if (runs > 0)
        out << " (" << runs << (runs == 1 ? " is a run" : " are runs") << " of one byte)";
    out << '\n';
    if (last >= 0)
        out << "  Writes:   " << bytesText(bytes) << ", from " << hexOffset(first) << " to "
            << hexOffset(last) << '\n';
    out << "  Fits " << romName << ": " << ipsFit(last, romPath, romName) << '\n';
    return {};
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
    out << "  Source:   " << bytesText(header.sourceSize) << ", CRC32 "
        << crc32Text(header.sourceCrc) << '\n';
    out << "  Target:   " << bytesText(header.targetSize) << ", CRC32 "
        << crc32Text(header.targetCrc) << '\n';
    out << "  Patch:    " << bytesText(patch.size()) << ", CRC32 " << crc32Text(header.patchCrc)
        << ", which its bytes have\n";
    if (header.metadataSize > 0)
        out << "  Metadata: " << bytesText(header.metadataSize) << '\n';
    out << "  Fits " << romName << ": " << bpsFit(header, romPath, romName) << '\n';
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
    const std::string romName = printableName(request.romPath.value_or(kRomFileName));
    if (startsWith(patch.bytes, kIpsMagic))
        return showIps(patch.bytes, name, subject, romPath, romName, out);
    if (isBpsPatch(patch.bytes))
        return showBps(patch.bytes, name, subject, romPath, romName, out);
    return {kExitUsageError, subject + " is neither an IPS patch nor a BPS patch: it begins with "
                                       "neither \"PATCH\" nor \"BPS1\""};
}

} // namespace VornicEditor::Cli
