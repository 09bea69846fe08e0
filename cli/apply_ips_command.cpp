/*
 * Applies an IPS patch to a ROM: the patch is read and decoded, each record is checked against the
 * ROM's size, and the records then go to writeRom in one call. A failing step returns at once, so
 * one record out of range keeps the others from being written too. The report's changes are taken
 * to be in the order of the writes, and the number of writes per record splits them up again for
 * the printed lines. The undo patch is made from that same report, after a real run only.
 */
#include "cli/apply_ips_command.h"

#include "cli/ips_decoder.h"
#include "cli/read_whole_file.h"
#include "cli/rom_path.h"
#include "cli/text_output.h"
#include "cli/undo_patch.h"
#include "patch/rom_reading.h"
#include "rom/rom_writer.h"

#include <ostream>
#include <vector>

namespace VornicEditor::Cli
{
namespace
{

// The writer takes at most four bytes per write: a record becomes as many writes as it needs,
// in order, so the change still applies the records one after another.
std::vector<RomWrite> writesOf(const IpsPatchRecord& record)
{
    std::vector<RomWrite> writes;
    // Ten bytes at offset 0x100 become writes of 4, 4 and 2 bytes at 0x100, 0x104 and 0x108; an
    // empty record gives none.
    for (std::size_t at = 0; at < record.data.size(); at += 4) {
        const std::size_t count = std::min<std::size_t>(4, record.data.size() - at);
        std::uint32_t value = 0;
        // Going from the last byte to the first leaves the first byte lowest: 2C 01 becomes 0x012C
        // with a count of 2.
        for (std::size_t i = count; i-- > 0;)
            value = value << 8 | record.data[at + i];
        writes.push_back({static_cast<std::int32_t>(value), static_cast<std::int32_t>(count),
                          record.offset + static_cast<std::int32_t>(at)});
    }
    return writes;
}

// "0x3882B8  2C 01 -> C8 00", or for a long record its size alone.
std::string recordChangeLine(const IpsPatchRecord& record, std::span<const RomChange> changes)
{
    constexpr std::size_t kShownBytes = 8;
    std::string text = hexOffset(record.offset) + "  ";
    if (record.data.size() > kShownBytes)
        return text + std::to_string(record.data.size()) + " bytes" +
               (record.run ? " of " + hexByte(record.data[0]) : std::string());
    // A record of five to eight bytes was split into two writes, so its old bytes are joined from
    // two changes, taking only the first byteCount bytes of each.
    std::vector<std::uint8_t> before;
    for (const RomChange& change : changes)
        before.insert(before.end(), change.before.begin(),
                      change.before.begin() + change.byteCount);
    return text + hexBytes(before) + " -> " + hexBytes(record.data);
}

} // namespace

CommandOutcome applyIpsPatch(const Request& request, std::ostream& out)
{
    const std::string romPath = romPathToOpen(request.romPath);
    const std::string romAsGiven = request.romPath.value_or(kRomFileName);
    const std::string& patchPath = request.patchPath;
    const std::string nothing = " Nothing was written.";
    // Checked before any file is read, so that an unusable undo path is refused while the ROM is
    // still unchanged.
    if (request.undoIpsPath) {
        if (const std::string problem = undoPathProblem(*request.undoIpsPath, romPath);
            !problem.empty())
            return {kExitUsageError, problem};
    }

    // Opened for reading only, and refused unless it is a regular file: a FIFO named as the
    // patch cannot hold the program waiting.
    const WholeFileRead patch = readWholeFile(patchPath);
    if (!patch.ok())
        return {kExitFileError, "cannot read " + patchPath + ": " + patch.error + "." + nothing};
    const IpsDecoding decoding = decodeIps(patch.bytes);
    if (!decoding.ok())
        return {kExitUsageError,
                "the patch " + patchPath + " " + ipsReadErrorText(decoding) + "." + nothing};

    // Only the success of this read and its fileSize are used, for the range check below.
    const RomRead rom = readRom({}, romPath);
    if (!rom.ok())
        return {kExitFileError, rom.message() + nothing};
    std::vector<RomWrite> writes;
    std::vector<std::size_t> writesPerRecord;
    for (const IpsPatchRecord& record : decoding.records) {
        // One past the record's last byte, in 64 bits so that the sum cannot overflow. In a ROM of
        // 0x100 bytes, two bytes at 0xFE end at 0x100 and pass, while three run past the end.
        const std::int64_t end = std::int64_t{record.offset} + std::int64_t(record.data.size());
        if (end > rom.fileSize) {
            const bool starts = record.offset >= rom.fileSize;
            return {kExitFileError,
                    "the patch " + patchPath + ": the record at patch offset " +
                        hexOffset(std::int64_t(record.patchOffset)) + " writes " +
                        hexOffset(record.offset) + " to " + hexOffset(end - 1) + ", which " +
                        (starts ? "starts at or past" : "runs past") + " the end of " + romPath +
                        " (" + std::to_string(rom.fileSize) + " bytes). " + romPath +
                        " is never made longer and may not be the ROM image the patch is for." +
                        nothing};
        }
        const std::vector<RomWrite> recordWrites = writesOf(record);
        writes.insert(writes.end(), recordWrites.begin(), recordWrites.end());
        writesPerRecord.push_back(recordWrites.size());
    }

    RomWriteOptions options;
    options.path = romPath;
    options.dryRun = request.dryRun;
    const RomReport report = writeRom(writes, options);
    if (!report.ok())
        return {kExitFileError, report.message()};

    std::size_t next = 0;
    std::size_t byteCount = 0;
    for (std::size_t i = 0; i < decoding.records.size(); ++i) {
        // Records of 10 and 2 bytes took 3 and 1 writes, so the second record's changes start at
        // index 3. This needs one change in the report for each write, in a dry run as well.
        const std::span changes(report.changes.data() + next, writesPerRecord[i]);
        out << "  " << recordChangeLine(decoding.records[i], changes) << '\n';
        next += writesPerRecord[i];
        byteCount += decoding.records[i].data.size();
    }
    const std::string records = plural(decoding.records.size(), "record", "records") + " (" +
                                plural(byteCount, "byte", "bytes") + ")";
    if (writes.empty())
        out << "Nothing to write: " << patchPath << " has no records; " << romAsGiven
            << " is unchanged.\n";
    else if (request.dryRun)
        out << "Dry run: " << records << " checked, nothing written to " << romAsGiven << ".\n";
    else
        out << "Applied " << records << " of " << patchPath << " to " << romAsGiven << ".\n";

    CommandOutcome done;
    done.notices = report.notices();
    // A dry run that a real change would fail fails too, so that a script can ask first.
    if (request.dryRun && report.wouldFail != RomError::None)
        done.status = kExitFileError;
    if (request.dryRun)
        return done;
    if (!writes.empty())
        done.landedIn = romAsGiven;
    // The writes are done by this point, so a failure to save the undo patch still has to carry
    // the writer's notices, which would otherwise be lost with done.
    if (request.undoIpsPath) {
        CommandOutcome undo = saveUndoPatch(report, romPath, *request.undoIpsPath, out);
        if (!undo.error.empty()) {
            undo.notices = done.notices;
            return undo;
        }
    }
    return done;
}

} // namespace VornicEditor::Cli
