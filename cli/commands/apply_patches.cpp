#include "cli/commands/commands.h"

#include "checksum/checksums.h"
#include "cli/journal_bound.h"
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
#include <optional>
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

// One patch of the command line, read whole and decoded against the ROM as it is before the
// change: an IPS patch's records, or a BPS patch's target.
struct ReadPatch {
    std::string path; // as given, "-" for standard input
    WholeFileRead file;
    bool bps = false;
    IpsDecoding ips{};
    std::optional<IpsRunBytes> runs; // the bytes of ips's runs, made once it is checked
    std::int64_t ipsSize = 0;        // the size of the ROM image ips makes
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
std::vector<RomRangeChange> applyToCopy(std::vector<std::uint8_t>& copy,
                                        std::span<const RomBytes> writes)
{
    std::vector<RomRangeChange> changes;
    changes.reserve(writes.size());
    for (const RomBytes& write : writes) {
        const auto at = copy.begin() + write.offset;
        RomRangeChange change{write.offset,
                              {at, at + static_cast<std::ptrdiff_t>(write.bytes.size())},
                              {write.bytes.begin(), write.bytes.end()}};
        std::copy(write.bytes.begin(), write.bytes.end(), at);
        changes.push_back(std::move(change));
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
        // A patch that makes an image of another size: only alone, and to a copy.
        const auto resizeProblem = [&](std::int64_t size) -> std::string {
            if (size == romSize)
                return {};
            const std::string sizes =
                subject + " makes a ROM image of " + plural(std::size_t(size), "byte", "bytes") +
                " from " + romName + " (" + plural(std::size_t(romSize), "byte", "bytes") + ")";
            if (!toCopy)
                return sizes +
                       ", and a ROM image is never made longer or shorter in place: write the "
                       "patched ROM image to a new file with --output NEW.";
            if (patches.size() > 1)
                return sizes +
                       ", which cannot be combined with other patches: apply it on its own.";
            if (request.undoIpsPath)
                return sizes +
                       ", which an IPS undo patch cannot take back: leave out --undo-ips and "
                       "keep " +
                       romName + ".";
            return {};
        };
        if (patch.bps) {
            // Unless it goes alone to a copy, the target keeps the ROM's size, which the
            // header tells: another is refused before a byte of it is built.
            const bool alone = toCopy && patches.size() == 1 && !request.undoIpsPath;
            const std::optional<std::uint64_t> keepsSize =
                alone ? std::nullopt : std::optional(std::uint64_t(romSize));
            patch.built = decodeBps(patch.file.bytes, romBytes.bytes, keepsSize);
            if (patch.built.refusal.error == BpsReadError::TargetSizeWrong)
                return {kExitUsageError,
                        resizeProblem(std::int64_t(patch.built.header.targetSize)) + nothing};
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
            if (const std::string problem = resizeProblem(std::int64_t(patch.built.target.size()));
                !problem.empty())
                return {kExitUsageError, problem + nothing};
            continue;
        }
        // Checked record by record and refused from what the records declare, before one is
        // kept or a run made: a run-length record of 8 bytes can declare 65,535. A change
        // that no journal of this ROM holds is refused by the writer anyway; a copy is held
        // to the same bound, as it keeps what every record overwrote.
        const IpsSummary summary = summarizeIps(patch.file.bytes);
        if (!summary.ok())
            return {kExitUsageError, subject + " " +
                                         ipsReadErrorText(summary.error, summary.errorAt) + "." +
                                         nothing};
        if (!romOk)
            return {kExitFileError, rom.message() + nothing};
        if (!fitsAJournal(summary.records, summary.bytes, romSize))
            return {kExitFileError,
                    subject + " declares " + plural(std::size_t(summary.bytes), "byte", "bytes") +
                        " in " + plural(std::size_t(summary.records), "record", "records") +
                        ", more than any change to " + printableName(romPath) + " (" +
                        std::to_string(romSize) +
                        " bytes) can hold: its journal would be larger than any journal of it "
                        "may be." +
                        nothing};
        patch.ips = decodeIps(patch.file.bytes);
        patch.ipsSize = summary.patchedSize(romSize);
        if (!toCopy) {
            for (const IpsPatchRecord& record : patch.ips.records) {
                const std::int64_t end = record.end();
                if (end <= romSize)
                    continue;
                const bool starts = record.offset >= romSize;
                return {kExitFileError,
                        subject + ": the record at patch offset " +
                            hexOffset(std::int64_t(record.patchOffset)) + " writes " +
                            hexOffset(record.offset) + " to " + hexOffset(end - 1) + ", which " +
                            (starts ? "starts at or past" : "runs past") + " the end of " +
                            romPath + " (" + std::to_string(romSize) + " bytes). " + romPath +
                            " may not be the ROM image the patch is for, and a ROM image is "
                            "never made longer in place: to grow it as the patch says, write "
                            "the patched ROM image to a new file with --output NEW." +
                            nothing};
            }
        }
        if (const std::string problem = resizeProblem(patch.ipsSize); !problem.empty())
            return {kExitUsageError, problem + nothing};
        patch.runs.emplace(patch.ips.records);
    }

    // One IPS patch goes to the writer record by record, as its records stand; anything
    // else is merged first, every patch read against the ROM as it is now, and refused where
    // two patches write different bytes at one offset.
    const bool oneIps = patches.size() == 1 && !patches[0].bps;
    // A BPS patch that makes an image of another size, which the checks above let through
    // only alone and to a copy: its target is the copy, whole, and nothing is merged.
    const bool resized = patches.size() == 1 && patches[0].bps &&
                         patches[0].built.target.size() != romBytes.bytes.size();
    // An IPS patch that grows or cuts the image, which the checks above let through only
    // alone and to a copy: its records land in the copy grown to take them, which is cut last.
    const std::int64_t ipsSize = oneIps ? patches[0].ipsSize : romSize;
    std::vector<RomBytes> writes;
    MergedWrites merged;
    if (oneIps) {
        writes.reserve(patches[0].ips.records.size());
        for (const IpsPatchRecord& record : patches[0].ips.records)
            writes.push_back({record.offset, patches[0].runs->of(record)});
    } else if (!resized) {
        std::vector<PatchWrites> each;
        each.reserve(patches.size());
        for (const ReadPatch& patch : patches)
            each.push_back(
                patch.bps
                    ? writesOfBps(patchInputName(patch.path), romBytes.bytes, patch.built.target)
                    : writesOfIps(patchInputName(patch.path), patch.ips, *patch.runs));
        merged = mergePatchWrites(each);
        if (!merged.ok())
            return {kExitUsageError, collisionText(merged, each) + nothing};
        writes.reserve(merged.ranges.size());
        for (const MergedRange& range : merged.ranges)
            writes.push_back({static_cast<std::int32_t>(range.offset), merged.bytesOf(range)});
        if (!fitsAJournal(merged.ranges.size(), merged.bytes.size(), romSize))
            return {kExitFileError,
                    "the patches write " + plural(merged.bytes.size(), "byte", "bytes") + " in " +
                        plural(merged.ranges.size(), "range", "ranges") +
                        ", more than any change to " + printableName(romPath) +
                        " can hold: its journal would be larger than any journal of it may be." +
                        nothing};
    }

    CommandOutcome done;
    std::vector<RomRangeChange> changes;
    std::vector<std::uint8_t> copy;
    if (toCopy) {
        // The patched image is made in memory and written whole to NEW; the ROM is only read.
        if (resized) {
            copy = std::move(patches[0].built.target);
        } else {
            copy = std::move(romBytes.bytes);
            std::int64_t grown = romSize;
            for (const RomBytes& write : writes)
                grown = std::max(grown, write.offset + std::int64_t(write.bytes.size()));
            copy.resize(std::size_t(grown));
            changes = applyToCopy(copy, writes);
            copy.resize(std::size_t(ipsSize));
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
