#include "cli/commands/commands.h"

#include "checksum/checksums.h"
#include "cli/patch_file.h"
#include "cli/patch_messages.h"
#include "cli/patched_copy.h"
#include "cli/rom_path.h"
#include "cli/standard_input.h"
#include "cli/text_output.h"
#include "cli/undo_patch.h"
#include "files/read_whole_file.h"
#include "files/utf8_path.h"
#include "formats/bps_decoder.h"
#include "formats/ips_decoder.h"
#include "formats/patch_merge.h"
#include "patch/rom_reading.h"
#include "rom/rom_writer.h"
#include "text/display_text.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

namespace VornicEditor::Cli
{
namespace
{

// "0x3882B8  2C 01 -> C8 00", or for a long range its size alone, and the byte it repeats
// when it is an IPS run-length record.
std::string changeLine(const RomRangeChange& change, bool run)
{
    constexpr std::size_t kShownBytes = 8;
    const std::string text = hexOffset(change.offset) + "  ";
    if (change.after.size() > kShownBytes)
        return text + std::to_string(change.after.size()) + " bytes" +
               (run ? " of " + hexByte(change.after[0]) : std::string());
    return text + hexBytes(change.before) + " -> " + hexBytes(change.after);
}

// The undo patch is made of writes of up to four bytes, as apply's is: each range's bytes
// before, cut into such pieces, in order.
std::vector<RomChange> changesInPieces(const RomRangeChanges& ranges)
{
    std::vector<RomChange> pieces;
    for (const RomRangeChange range : ranges) {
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

// One patch of the command line, read whole and decoded against the ROM as it is before the
// change: an IPS patch's records, or a BPS patch's target.
struct ReadPatch {
    std::string path; // as given, "-" for standard input
    WholeFileRead file;
    bool bps = false;
    IpsDecoding ips{};
    BpsDecoding built{};
};

// "a.ips", "a.ips and b.bps", "a.ips, b.ips and c.bps"
std::string patchList(std::span<const ReadPatch> patches)
{
    std::string text;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        if (i > 0)
            text += i + 1 == patches.size() ? " and " : ", ";
        text += patches[i].path == kStandardInputName ? "the patch on standard input"
                                                      : printableName(patches[i].path);
    }
    return text;
}

// The writes applied to a copy of the ROM in memory, in order, with what each overwrote, as
// the writer reports a change in place.
RomRangeChanges applyToCopy(std::vector<std::uint8_t>& copy, std::span<const RomBytes> writes)
{
    RomRangeChanges changes;
    for (const RomBytes& write : writes) {
        const auto at =
            std::span(copy).subspan(static_cast<std::size_t>(write.offset), write.bytes.size());
        changes.add(write.offset, at, write.bytes);
        std::copy(write.bytes.begin(), write.bytes.end(), at.begin());
    }
    return changes;
}

} // namespace

CommandOutcome runApplyPatches(const Request& request, std::ostream& out)
{
    const std::string romPath = romPathToOpen(request.romPath);
    const std::string romAsGiven = request.romPath.value_or(kRomFileName);
    const std::string romName = printableName(romAsGiven);
    const bool toCopy = !request.outputPath.empty();
    const std::string nothing = " Nothing was written.";
    if (request.undoIpsPath) {
        if (const std::string problem = undoPathProblem(*request.undoIpsPath, romPath);
            !problem.empty())
            return {kExitUsageError, problem};
        if (toCopy && *request.undoIpsPath == request.outputPath)
            return {kExitUsageError, "--undo-ips and --output name the same file, " +
                                         printableName(request.outputPath) + "." + nothing};
    }
    // A file this command writes must not take the place of a patch it reads.
    for (const std::string& path : request.patchPaths) {
        for (const auto& [option, written] :
             {std::pair{"--output", request.outputPath},
              std::pair{"--undo-ips", request.undoIpsPath.value_or("")}}) {
            std::error_code ignored;
            if (!written.empty() && written != kStandardInputName && path != kStandardInputName &&
                std::filesystem::equivalent(diskPath(written), diskPath(path), ignored))
                return {kExitUsageError, std::string(option) + " " + printableName(written) +
                                             " is the patch " + printableName(path) +
                                             " itself; name another file." + nothing};
        }
    }
    if (toCopy) {
        if (CommandOutcome problem = patchedCopyProblem(request.outputPath, romPath);
            !problem.error.empty())
            return problem;
    }
    if (request.undoIpsPath) {
        if (CommandOutcome problem = undoPatchFileProblem(*request.undoIpsPath, romPath);
            !problem.error.empty())
            return problem;
    }

    // Every patch read whole first; opened for reading only, and refused unless it is a
    // regular file (or standard input): a FIFO named as a patch cannot hold the program.
    std::vector<ReadPatch> patches;
    patches.reserve(request.patchPaths.size());
    bool anyBps = false;
    for (const std::string& path : request.patchPaths) {
        ReadPatch patch;
        patch.path = path;
        patch.file = readPatchInput(path);
        if (!patch.file.ok())
            return {kExitFileError, "cannot read " + patchInputName(path) + ": " +
                                        patch.file.error + "." + nothing};
        patch.bps = isBpsPatch(patch.file.bytes);
        anyBps = anyBps || patch.bps;
        patches.push_back(std::move(patch));
    }

    // The ROM's size tells whether IPS records fit; a BPS patch and a copy need its bytes.
    const bool wholeRom = anyBps || toCopy;
    const RomRead rom = wholeRom ? RomRead{} : readRom({}, romPath);
    WholeFileRead romBytes;
    std::int64_t romSize = rom.fileSize;
    if (wholeRom) {
        romBytes = readWholeFile(romPath);
        if (!romBytes.ok())
            return {kExitFileError, "cannot read " + printableName(romPath) + ": " +
                                        romBytes.error + "." + nothing};
        romSize = static_cast<std::int64_t>(romBytes.bytes.size());
    }
    const bool romOk = wholeRom || rom.ok();

    for (ReadPatch& patch : patches) {
        const std::string subject = thePatch(patch.path);
        if (patch.bps) {
            patch.built = decodeBps(patch.file.bytes, romBytes.bytes);
            if (!patch.built.ok()) {
                const BpsReadError error = patch.built.refusal.error;
                const bool wrongRom = error == BpsReadError::SourceSizeWrong ||
                                      error == BpsReadError::SourceCrcWrong ||
                                      error == BpsReadError::OutOfMemory;
                return {wrongRom ? kExitFileError : kExitUsageError,
                        subject + " " +
                            bpsReadErrorText(patch.built.refusal, patch.built.header, romName) +
                            "." + nothing};
            }
            if (patch.built.target.size() != romBytes.bytes.size()) {
                const std::string sizes = subject + " makes a ROM image of " +
                                          plural(patch.built.target.size(), "byte", "bytes") +
                                          " from " + romName + " (" +
                                          plural(romBytes.bytes.size(), "byte", "bytes") + ")";
                if (!toCopy)
                    return {kExitUsageError,
                            sizes +
                                ", and a ROM image is never made longer or shorter in "
                                "place: write the patched ROM image to a new file with "
                                "--output NEW." +
                                nothing};
                if (patches.size() > 1)
                    return {kExitUsageError,
                            sizes +
                                ", which cannot be combined with other patches: apply it "
                                "on its own." +
                                nothing};
                if (request.undoIpsPath)
                    return {kExitUsageError,
                            sizes +
                                ", which an IPS undo patch cannot take back: leave out "
                                "--undo-ips and keep " +
                                romName + "." + nothing};
            }
            continue;
        }
        // Refused from what its records declare, before a byte of them is made: a change
        // that no journal of this ROM holds is refused by the writer anyway.
        if (const DeclaredWrites declared = declaredWrites(patch.file.bytes);
            romOk &&
            journalSizeFor(declared) > static_cast<std::uint64_t>(largestJournalFor(romSize)))
            return {kExitFileError,
                    subject + " declares " + plural(std::size_t(declared.bytes), "byte", "bytes") +
                        " in " + plural(std::size_t(declared.records), "record", "records") +
                        ", more than any change to " + printableName(romPath) + " (" +
                        std::to_string(romSize) +
                        " bytes) can hold: its journal would be larger than any journal of it "
                        "may be." +
                        nothing};
        patch.ips = decodeIps(patch.file.bytes);
        if (!patch.ips.ok())
            return {kExitUsageError, subject + " " + ipsReadErrorText(patch.ips) + "." + nothing};
        if (!romOk)
            return {kExitFileError, rom.message() + nothing};
        for (const IpsPatchRecord& record : patch.ips.records) {
            const std::int64_t end = std::int64_t{record.offset} + std::int64_t(record.data.size());
            if (end <= romSize)
                continue;
            const bool starts = record.offset >= romSize;
            return {kExitFileError,
                    subject + ": the record at patch offset " +
                        hexOffset(std::int64_t(record.patchOffset)) + " writes " +
                        hexOffset(record.offset) + " to " + hexOffset(end - 1) + ", which " +
                        (starts ? "starts at or past" : "runs past") + " the end of " + romPath +
                        " (" + std::to_string(romSize) + " bytes). " + romPath +
                        " is never made longer and may not be the ROM image the patch is for." +
                        nothing};
        }
    }

    // One IPS patch goes to the writer record by record, as its records stand; anything
    // else is merged first, every patch read against the ROM as it is now, and refused where
    // two patches write different bytes at one offset.
    const bool oneIps = patches.size() == 1 && !patches[0].bps;
    // A BPS patch that makes an image of another size, which the checks above let through
    // only alone and to a copy: its target is the copy, whole, and nothing is merged.
    const bool resized = patches.size() == 1 && patches[0].bps &&
                         patches[0].built.target.size() != romBytes.bytes.size();
    std::vector<RomBytes> writes;
    MergedWrites merged;
    if (oneIps) {
        writes.reserve(patches[0].ips.records.size());
        for (const IpsPatchRecord& record : patches[0].ips.records)
            writes.push_back({record.offset, record.data});
    } else if (!resized) {
        std::vector<PatchWrites> each;
        each.reserve(patches.size());
        for (const ReadPatch& patch : patches)
            each.push_back(patch.bps ? writesOfBps(patchInputName(patch.path), romBytes.bytes,
                                                   patch.built.target)
                                     : writesOfIps(patchInputName(patch.path), patch.ips));
        merged = mergePatchWrites(each);
        if (!merged.ok())
            return {kExitUsageError, collisionText(merged, each) + nothing};
        writes.reserve(merged.ranges.size());
        for (const MergedRange& range : merged.ranges)
            writes.push_back({static_cast<std::int32_t>(range.offset), merged.bytesOf(range)});
        const DeclaredWrites declared{merged.ranges.size(), merged.bytes.size()};
        if (journalSizeFor(declared) > static_cast<std::uint64_t>(largestJournalFor(romSize)))
            return {kExitFileError,
                    "the patches write " + plural(merged.bytes.size(), "byte", "bytes") + " in " +
                        plural(merged.ranges.size(), "range", "ranges") +
                        ", more than any change to " + printableName(romPath) +
                        " can hold: its journal would be larger than any journal of it may be." +
                        nothing};
    }

    CommandOutcome done;
    RomRangeChanges changes;
    std::vector<std::uint8_t> copy;
    if (toCopy) {
        // The patched image is made in memory and written whole to NEW; the ROM is only read.
        if (resized) {
            copy = std::move(patches[0].built.target);
        } else {
            copy = std::move(romBytes.bytes);
            changes = applyToCopy(copy, writes);
        }
    } else {
        RomWriteOptions options;
        options.path = romPath;
        options.dryRun = request.dryRun;
        RomReport report = writeRomBytes(writes, options);
        if (!report.ok())
            return {kExitFileError, report.message()};
        done.notices = report.notices();
        changes = std::move(report.rangeChanges);
        // A dry run that a real change would fail fails too, so that a script can ask first.
        if (request.dryRun && report.wouldFail != RomError::None)
            done.status = kExitFileError;
    }

    std::size_t byteCount = 0;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        out << "  " << changeLine(changes[i], oneIps && patches[0].ips.records[i].run) << '\n';
        byteCount += changes[i].after.size();
    }
    const std::string target = toCopy ? outputName(request.outputPath) : romName;
    const std::string what = oneIps ? plural(writes.size(), "record", "records") + " (" +
                                          plural(byteCount, "byte", "bytes") + ")"
                                    : plural(byteCount, "byte", "bytes") + " in " +
                                          plural(writes.size(), "range", "ranges");
    if (writes.empty() && !toCopy)
        out << "Nothing to write: " << patchList(patches)
            << (oneIps ? " has no records; " : " change nothing; ") << romName
            << " is unchanged.\n";
    else if (request.dryRun)
        out << "Dry run: " << what << (oneIps ? "" : " of " + patchList(patches))
            << " checked, nothing written to " << target << ".\n";
    else if (!toCopy)
        out << "Applied " << what << " of " << patchList(patches) << " to " << romName << ".\n";

    if (request.dryRun)
        return done;
    if (toCopy) {
        CommandOutcome written = writePatchFile(request.outputPath, copy, romPath);
        if (!written.error.empty())
            return written;
        out << "Wrote " << target << ": " << romName << " with " << patchList(patches)
            << " applied, " << plural(copy.size(), "byte", "bytes") << "; " << romName
            << " is unchanged.\n";
        done = written;
    } else if (!writes.empty()) {
        done.landedIn = romAsGiven;
    }
    if (request.undoIpsPath) {
        CommandOutcome undo =
            saveUndoPatch(changesInPieces(changes), romPath, *request.undoIpsPath, out);
        if (!undo.error.empty()) {
            undo.notices = done.notices;
            return undo;
        }
        done.notices.insert(done.notices.end(), undo.notices.begin(), undo.notices.end());
    }
    return done;
}

} // namespace VornicEditor::Cli
