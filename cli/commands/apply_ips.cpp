#include "cli/commands/commands.h"

#include "cli/patch_messages.h"
#include "cli/read_whole_file.h"
#include "cli/rom_path.h"
#include "cli/text_output.h"
#include "cli/undo_patch.h"
#include "patch/rom_reading.h"
#include "rom/rom_writer.h"
#include "text/display_text.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace VornicEditor::Cli
{
namespace
{

// "0x3882B8  2C 01 -> C8 00", or for a long record its size alone.
std::string recordChangeLine(const IpsPatchRecord& record, const RomRangeChange& change)
{
    constexpr std::size_t kShownBytes = 8;
    std::string text = hexOffset(record.offset) + "  ";
    if (record.data.size() > kShownBytes)
        return text + std::to_string(record.data.size()) + " bytes" +
               (record.run ? " of " + hexByte(record.data[0]) : std::string());
    return text + hexBytes(change.before) + " -> " + hexBytes(record.data);
}

// The undo patch is made of writes of up to four bytes, as apply's is: each range's bytes
// before, cut into such pieces, in order.
std::vector<RomChange> changesInPieces(std::span<const RomRangeChange> ranges)
{
    std::vector<RomChange> pieces;
    for (const RomRangeChange& range : ranges) {
        for (std::size_t at = 0; at < range.before.size(); at += 4) {
            const std::size_t count = std::min<std::size_t>(4, range.before.size() - at);
            RomChange piece{range.offset + static_cast<std::int32_t>(at),
                            static_cast<std::int32_t>(count),
                            {},
                            {}};
            std::copy_n(range.before.begin() + static_cast<std::ptrdiff_t>(at), count,
                        piece.before.begin());
            std::copy_n(range.after.begin() + static_cast<std::ptrdiff_t>(at), count,
                        piece.after.begin());
            pieces.push_back(piece);
        }
    }
    return pieces;
}

// What an IPS patch's records declare, counted from their headers without making a single
// record: a run-length record of 8 bytes can declare 65,535. Stops where the patch stops making
// sense, for decodeIps to say why.
struct DeclaredWrites {
    std::uint64_t records = 0;
    std::uint64_t bytes = 0;
};

DeclaredWrites declaredWrites(std::span<const std::uint8_t> patch)
{
    const auto twoBytes = [&](std::size_t at) {
        return std::size_t{patch[at]} << 8 | std::size_t{patch[at + 1]};
    };
    DeclaredWrites declared;
    std::size_t at = 5; // after "PATCH"
    while (at + 5 <= patch.size() &&
           !(patch[at] == 'E' && patch[at + 1] == 'O' && patch[at + 2] == 'F')) {
        const std::size_t size = twoBytes(at + 3);
        if (size == 0 && at + 8 > patch.size())
            break;
        declared.bytes += size != 0 ? size : twoBytes(at + 5);
        at += size != 0 ? 5 + size : 8;
        ++declared.records;
    }
    return declared;
}

// The size of the journal of such a change, as the writer makes it (rom_journal.h).
std::uint64_t journalSizeFor(const DeclaredWrites& declared)
{
    Journal empty;
    return static_cast<std::uint64_t>(encodedSizeOf(empty)) + 16 * declared.records +
           2 * declared.bytes;
}

} // namespace

CommandOutcome runApplyIps(const Request& request, std::ostream& out)
{
    const std::string romPath = romPathToOpen(request.romPath);
    const std::string romAsGiven = request.romPath.value_or(kRomFileName);
    const std::string& patchPath = request.patchPath;
    const std::string nothing = " Nothing was written.";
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
    // Refused from what its records declare, before a byte of them is made: a change that
    // no journal of this ROM holds is refused by the writer anyway.
    const RomRead rom = readRom({}, romPath);
    if (const DeclaredWrites declared = declaredWrites(patch.bytes);
        rom.ok() &&
        journalSizeFor(declared) > static_cast<std::uint64_t>(largestJournalFor(rom.fileSize)))
        return {kExitFileError,
                "the patch " + patchPath + " declares " +
                    plural(std::size_t(declared.bytes), "byte", "bytes") + " in " +
                    plural(std::size_t(declared.records), "record", "records") +
                    ", more than any change to " + printableName(romPath) + " (" +
                    std::to_string(rom.fileSize) +
                    " bytes) can hold: its journal would be larger than any journal of it may "
                    "be." +
                    nothing};
    const IpsDecoding decoding = decodeIps(patch.bytes);
    if (!decoding.ok())
        return {kExitUsageError,
                "the patch " + patchPath + " " + ipsReadErrorText(decoding) + "." + nothing};
    if (!rom.ok())
        return {kExitFileError, rom.message() + nothing};
    // One write per record, of any length: read and written with one call each.
    std::vector<RomBytes> writes;
    writes.reserve(decoding.records.size());
    for (const IpsPatchRecord& record : decoding.records) {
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
        writes.push_back({record.offset, record.data});
    }

    RomWriteOptions options;
    options.path = romPath;
    options.dryRun = request.dryRun;
    RomReport report = writeRomBytes(writes, options);
    if (!report.ok())
        return {kExitFileError, report.message()};

    std::size_t byteCount = 0;
    for (std::size_t i = 0; i < decoding.records.size(); ++i) {
        out << "  " << recordChangeLine(decoding.records[i], report.rangeChanges[i]) << '\n';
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
    if (request.undoIpsPath) {
        CommandOutcome undo =
            saveUndoPatch(changesInPieces(report.rangeChanges), romPath, *request.undoIpsPath, out);
        if (!undo.error.empty()) {
            undo.notices = done.notices;
            return undo;
        }
        done.notices.insert(done.notices.end(), undo.notices.begin(), undo.notices.end());
    }
    return done;
}

} // namespace VornicEditor::Cli
