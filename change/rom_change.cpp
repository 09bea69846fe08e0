#include "change/rom_change.h"

#include "change/patch_file.h"
#include "change/patch_messages.h"
#include "change/standard_streams.h"
#include "change/undo_patch.h"
#include "checksum/checksums.h"
#include "formats/copier_header.h"
#include "rom/rom_journal.h"
#include "rom/rom_reading.h"
#include "text/display_text.h"

#include <algorithm>
#include <utility>

namespace VornicEditor
{
namespace
{

constexpr const char* kNothingWritten = " Nothing was written.";

// Every patch read whole first; opened for reading only, and refused unless it is a regular
// file (or standard input): a FIFO named as a patch cannot hold the program.
ChangeOutcome readPatches(std::span<const std::string> paths, std::vector<ReadPatch>& patches)
{
    patches.reserve(paths.size());
    for (const std::string& path : paths) {
        ReadPatch patch;
        patch.path = path;
        patch.file = readPatchInput(path);
        if (!patch.file.ok())
            return {kExitFileError, "cannot read " + patchInputName(path) + ": " +
                                        patch.file.error + "." + kNothingWritten};
        patch.bps = isBpsPatch(patch.file.bytes);
        patch.ups = isUpsPatch(patch.file.bytes);
        patches.push_back(std::move(patch));
    }
    return {};
}

// What the checks of each patch know of the ROM: its size, and its bytes when a BPS patch or a
// copy needs them; or why it could not be read, told once an IPS patch needs it.
struct RomSeen {
    std::string name; // as the user knows it
    std::int64_t size = 0;
    RomRead read;
    bool ok = true;
};

ChangeOutcome seeRom(const ChangeTargets& targets, PatchChange& change, RomSeen& rom)
{
    rom.name = printableName(targets.romAsGiven);
    const bool wholeRom =
        targets.toCopy() || std::any_of(change.patches.begin(), change.patches.end(),
                                        [](const ReadPatch& patch) { return patch.makesImage(); });
    if (!wholeRom) {
        rom.read = readRom({}, targets.romPath);
        rom.size = rom.read.fileSize;
        rom.ok = rom.read.ok();
        return {};
    }
    WholeFileRead bytes = readWholeFile(targets.romPath);
    if (!bytes.ok())
        return {kExitFileError, "cannot read " + printableName(targets.romPath) + ": " +
                                    bytes.error + "." + kNothingWritten};
    change.romBytes = std::move(bytes.bytes);
    rom.size = static_cast<std::int64_t>(change.romBytes.size());
    return {};
}

// A patch that makes an image of another size (a BPS target, IPS records past the end or a
// size after "EOF") goes only alone, to a copy, without an undo patch.
ChangeOutcome checkResize(const ChangeTargets& targets, const PatchChange& change,
                          const ReadPatch& patch, std::uint64_t size, const RomSeen& rom)
{
    if (size == std::uint64_t(rom.size))
        return {};
    const std::string sizes = thePatch(patch.path) + " makes a ROM image of " +
                              plural(size, "byte", "bytes") + " from " + rom.name + " (" +
                              plural(std::uint64_t(rom.size), "byte", "bytes") + ")";
    if (!targets.toCopy())
        return {kExitUsageError, sizes +
                                     ", and a ROM image is never made longer or shorter in "
                                     "place: write the patched ROM image to a new file with "
                                     "--output NEW." +
                                     kNothingWritten};
    if (change.patches.size() > 1)
        return {kExitUsageError, sizes +
                                     ", which cannot be combined with other patches: apply it "
                                     "on its own." +
                                     kNothingWritten};
    if (targets.undoPath)
        return {kExitUsageError, sizes +
                                     ", which an IPS undo patch cannot take back: leave out "
                                     "--undo-ips and keep " +
                                     rom.name + "." + kNothingWritten};
    return {};
}

// What a check of a BPS patch left out at the user's word tells, for each that would have
// refused.
// sourceCrc and targetCrc: what the patch declares for the file it reads and the one it
// makes; romCrc and madeCrc: what they have.
void tellChecksSkipped(const ReadPatch& patch, const RomSeen& rom, std::uint32_t sourceCrc,
                       std::uint32_t romCrc, std::uint32_t targetCrc, std::uint32_t madeCrc,
                       std::vector<std::string>& to)
{
    const std::string start = "--ignore-checksum: " + thePatch(patch.path);
    if (romCrc != sourceCrc)
        to.push_back(start + " is for a ROM with the CRC32 " + crc32Text(sourceCrc) + ", but " +
                     rom.name + " has the CRC32 " + crc32Text(romCrc) +
                     "; it was applied without that check.");
    if (madeCrc != targetCrc)
        to.push_back(start + " makes a ROM image with the CRC32 " + crc32Text(madeCrc) +
                     " instead of the " + crc32Text(targetCrc) +
                     " it declares; it was kept without that check.");
    if (romCrc == sourceCrc && madeCrc == targetCrc)
        to.push_back(start + " matched " + rom.name + " and its result: no check was left out.");
}

// What the report says of a patch applied beneath the ROM's copier header.
std::string beneathHeaderText(const ReadPatch& patch, const RomSeen& rom)
{
    return "The" + thePatch(patch.path).substr(3) + " is for " + rom.name + " without its " +
           std::to_string(kCopierHeaderSize) +
           "-byte copier header: it was applied beneath the header, which is kept as it is.";
}

ChangeOutcome checkBps(const ChangeTargets& targets, PatchChange& change, ReadPatch& patch,
                       const RomSeen& rom)
{
    // Unless it goes alone to a copy, the target keeps the ROM's size, which the header tells:
    // another is refused before a byte of it is built.
    const bool alone = targets.toCopy() && change.patches.size() == 1 && !targets.undoPath;
    const auto decode = [&](std::span<const std::uint8_t> source) {
        BpsDecodeOptions options;
        if (!alone)
            options.targetSize = source.size();
        options.ignoreChecksums = targets.ignoreChecksum && targets.toCopy();
        patch.built = decodeBps(patch.file.bytes, source, options);
    };
    decode(change.romBytes);
    // A ROM the patch is not for may be that ROM beneath a copier header, by the one rule.
    if (const BpsReadError first = patch.built.refusal.error;
        first == BpsReadError::SourceSizeWrong || first == BpsReadError::SourceCrcWrong) {
        const BpsHeader header = patch.built.header;
        if (const auto beneath =
                beneathCopierHeader(change.romBytes, header.sourceSize, header.sourceCrc)) {
            decode(*beneath);
            patch.headerSize = kCopierHeaderSize;
            change.notices.push_back(beneathHeaderText(patch, rom));
        }
    }
    if (patch.built.refusal.error == BpsReadError::TargetSizeWrong)
        return checkResize(targets, change, patch, patch.headerSize + patch.built.header.targetSize,
                           rom);
    if (!patch.built.ok()) {
        const BpsReadError error = patch.built.refusal.error;
        const bool wrongRom = error == BpsReadError::SourceSizeWrong ||
                              error == BpsReadError::SourceCrcWrong ||
                              error == BpsReadError::OutOfMemory;
        return {wrongRom ? kExitFileError : kExitUsageError,
                thePatch(patch.path) + " " +
                    bpsReadErrorText(patch.built.refusal, patch.built.header, rom.name) + "." +
                    kNothingWritten};
    }
    if (targets.ignoreChecksum)
        tellChecksSkipped(patch, rom, patch.built.header.sourceCrc, patch.built.sourceCrc,
                          patch.built.header.targetCrc, patch.built.targetCrc, change.notices);
    return checkResize(targets, change, patch, patch.headerSize + patch.built.target.size(), rom);
}

// The UPS patch decoded against the ROM, or against one of its two files beneath the ROM's
// copier header.
void decodeUpsPatch(const ChangeTargets& targets, PatchChange& change, ReadPatch& patch,
                    const RomSeen& rom)
{
    const bool ignoreChecksums = targets.ignoreChecksum && targets.toCopy();
    patch.xored = decodeUps(patch.file.bytes, change.romBytes, ignoreChecksums);
    if (const UpsReadError first = patch.xored.refusal.error;
        first != UpsReadError::InputSizeWrong && first != UpsReadError::InputCrcWrong)
        return;
    const UpsHeader header = patch.xored.header;
    std::optional<std::span<const std::uint8_t>> beneath =
        beneathCopierHeader(change.romBytes, header.sourceSize, header.sourceCrc);
    if (!beneath)
        beneath = beneathCopierHeader(change.romBytes, header.targetSize, header.targetCrc);
    if (!beneath)
        return;
    patch.xored = decodeUps(patch.file.bytes, *beneath, ignoreChecksums);
    patch.headerSize = kCopierHeaderSize;
    change.notices.push_back(beneathHeaderText(patch, rom));
}

// Either way round: the ROM may be the file the patch was made from or the one it was made to.
ChangeOutcome checkUps(const ChangeTargets& targets, PatchChange& change, ReadPatch& patch,
                       const RomSeen& rom)
{
    // The result's size follows from which of the two sizes the ROM has, so that another size
    // than the ROM's is refused before a byte is built, unless the patch goes alone to a copy.
    if (const UpsHeaderRead read = readUpsHeader(patch.file.bytes); read.ok()) {
        const UpsHeader& header = read.header;
        const auto size = std::uint64_t(change.romBytes.size());
        const std::uint64_t makes = size == header.sourceSize   ? header.targetSize
                                    : size == header.targetSize ? header.sourceSize
                                                                : size;
        const bool alone = targets.toCopy() && change.patches.size() == 1 && !targets.undoPath;
        if (makes != size && !alone)
            return checkResize(targets, change, patch, makes, rom);
    }
    decodeUpsPatch(targets, change, patch, rom);
    if (!patch.xored.ok()) {
        const UpsReadError error = patch.xored.refusal.error;
        const bool wrongRom = error == UpsReadError::InputSizeWrong ||
                              error == UpsReadError::InputCrcWrong ||
                              error == UpsReadError::OutOfMemory;
        return {wrongRom ? kExitFileError : kExitUsageError,
                thePatch(patch.path) + " " +
                    upsReadErrorText(patch.xored.refusal, patch.xored.header, rom.name) + "." +
                    kNothingWritten};
    }
    if (targets.ignoreChecksum) {
        const UpsHeader& header = patch.xored.header;
        const bool back = patch.xored.reversed;
        tellChecksSkipped(patch, rom, back ? header.targetCrc : header.sourceCrc,
                          patch.xored.inputCrc, back ? header.sourceCrc : header.targetCrc,
                          patch.xored.resultCrc, change.notices);
    }
    return checkResize(targets, change, patch, patch.headerSize + patch.xored.result.size(), rom);
}

// Checked record by record and refused from what the records declare, before a run is made: a
// run-length record of 8 bytes can declare 65,535. (The records are kept as they are read, 8
// bytes each of at least 6 of the patch.) A change that no journal of this ROM holds is refused
// by the writer anyway; a copy is held to the same bound, as it keeps what every record
// overwrote. In place, every record must end within the ROM.
ChangeOutcome checkIps(const ChangeTargets& targets, const PatchChange& change, ReadPatch& patch,
                       const RomSeen& rom)
{
    const std::string subject = thePatch(patch.path);
    patch.ips = decodeIps(patch.file.bytes);
    const IpsSummary& summary = patch.ips.summary;
    if (!summary.ok())
        return {kExitUsageError, subject + " " + ipsReadErrorText(summary.error, summary.errorAt) +
                                     "." + kNothingWritten};
    if (!rom.ok)
        return {kExitFileError, rom.read.message() + kNothingWritten};
    if (!journalFits(summary.records, summary.bytes, rom.size))
        return {kExitFileError,
                subject + " declares " + plural(std::size_t(summary.bytes), "byte", "bytes") +
                    " in " + plural(std::size_t(summary.records), "record", "records") +
                    ", more than any change to " + printableName(targets.romPath) + " (" +
                    std::to_string(rom.size) +
                    " bytes) can hold: its journal would be larger than any journal of it "
                    "may be." +
                    kNothingWritten};
    patch.ipsSize = summary.patchedSize(rom.size);
    // In place, every record must end within the ROM; the summary tells whether one does not.
    if (!targets.toCopy() && summary.end > rom.size) {
        for (const IpsPatchRecord& record : patch.ips.records) {
            const std::int64_t end = record.end();
            if (end <= rom.size)
                continue;
            const bool starts = record.offset >= rom.size;
            const std::string& romPath = targets.romPath;
            return {kExitFileError,
                    subject + ": the record at patch offset " +
                        hexOffset(std::int64_t(record.patchOffset)) + " writes " +
                        hexOffset(record.offset) + " to " + hexOffset(end - 1) + ", which " +
                        (starts ? "starts at or past" : "runs past") + " the end of " + romPath +
                        " (" + std::to_string(rom.size) + " bytes). " + romPath +
                        " may not be the ROM image the patch is for, and a ROM image is never "
                        "made longer in place: to grow it as the patch says, write the patched "
                        "ROM image to a new file with --output NEW." +
                        kNothingWritten};
        }
    }
    if (ChangeOutcome problem =
            checkResize(targets, change, patch, std::uint64_t(patch.ipsSize), rom);
        problem.failed())
        return problem;
    if (summary.runs == 0)
        patch.runs.emplace();
    else
        patch.runs.emplace(patch.ips.records);
    return {};
}

// One BPS or UPS patch alone writes where its image differs from the ROM, straight from the
// image: beside the ROM and the image, the change holds no copy of the bytes it writes.
void writesOfOneImage(PatchChange& change)
{
    const ReadPatch& patch = change.patches[0];
    const PatchWrites image =
        writesOfBps({}, std::span(change.romBytes).subspan(patch.headerSize), patch.image());
    change.listedWrites.reserve(image.writes.size());
    // Beneath a copier header, the writes land after it.
    for (const PatchWrite& write : image.writes)
        change.listedWrites.push_back(
            {static_cast<std::int32_t>(write.offset + patch.headerSize), write.bytes});
}

// Anything but one IPS patch is merged, every patch read against the ROM as it is now, and
// refused where two patches write different bytes at one offset.
ChangeOutcome mergeWrites(PatchChange& change)
{
    std::vector<PatchWrites> each;
    each.reserve(change.patches.size());
    for (const ReadPatch& patch : change.patches) {
        if (!patch.makesImage()) {
            each.push_back(writesOfIps(patchInputName(patch.path), patch.ips, *patch.runs));
            continue;
        }
        const std::span<const std::uint8_t> source =
            std::span(change.romBytes).subspan(patch.headerSize);
        each.push_back(writesOfBps(patchInputName(patch.path), source, patch.image()));
        // Beneath a copier header, the writes land after it.
        for (PatchWrite& write : each.back().writes)
            write.offset += patch.headerSize;
    }
    change.merged = mergePatchWrites(each);
    const MergedWrites& merged = change.merged;
    if (!merged.ok())
        return {kExitUsageError, collisionText(merged, each) + kNothingWritten};
    change.listedWrites.reserve(merged.ranges.size());
    for (const MergedRange& range : merged.ranges)
        change.listedWrites.push_back(
            {static_cast<std::int32_t>(range.offset), merged.bytesOf(range)});
    return {};
}

// The writes of anything but one IPS patch, weighed against the largest journal of the ROM.
ChangeOutcome planWrites(const ChangeTargets& targets, PatchChange& change, const RomSeen& rom)
{
    if (change.patches.size() == 1 && change.patches[0].makesImage())
        writesOfOneImage(change);
    else if (ChangeOutcome collision = mergeWrites(change); collision.failed())
        return collision;
    std::size_t bytes = 0;
    for (const RomBytes& write : change.listedWrites)
        bytes += write.bytes.size();
    if (!journalFits(change.listedWrites.size(), bytes, rom.size))
        return {kExitFileError,
                "the patches write " + plural(bytes, "byte", "bytes") + " in " +
                    plural(change.listedWrites.size(), "range", "ranges") +
                    ", more than any change to " + printableName(targets.romPath) +
                    " can hold: its journal would be larger than any journal of it may be." +
                    kNothingWritten};
    return {};
}

// The writes applied to a copy of the ROM in memory, in order, with what each overwrote, as
// the writer reports a change in place.
RomRangeChanges applyToCopy(std::vector<std::uint8_t>& copy, RomBytesList writes)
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

// The patch of a change of one BPS or UPS patch for the ROM as it is, without a copier header:
// its image is the whole ROM as changed. nullptr for any other change.
ReadPatch* oneImageWithoutHeader(PatchChange& change)
{
    if (change.patches.size() != 1 || !change.patches[0].makesImage() ||
        change.patches[0].headerSize != 0 || change.resized)
        return nullptr;
    return &change.patches[0];
}

// The writer's report as step 3 hands it back: a dry run that a real change would fail fails
// too, so that a script can ask first.
ChangeOutcome outcomeOf(const RomReport& report, bool dryRun)
{
    if (!report.ok())
        return {kExitFileError, report.message()};
    ChangeOutcome done;
    done.notices = report.notices();
    if (dryRun && report.wouldFail != RomError::None)
        done.status = kExitFileError;
    return done;
}

// What the writer may take from the ROM as read whole and from one patch's image instead of
// reading and copying it again: the CRC-32 a BPS or UPS patch's check took of the whole ROM,
// which its journal keeps, and the bytes before and after the change, which its journal and
// its report then only point into. Beneath a copier header, that CRC-32 is of the ROM without
// the header, not the whole file's: the writer takes the whole file's itself.
void handOverRomAsRead(const PatchChange& change, RomWriteOptions& options)
{
    if (change.romBytes.empty())
        return;
    options.romAsRead = change.romBytes;
    for (const ReadPatch& patch : change.patches) {
        if (!patch.makesImage() || patch.headerSize != 0)
            continue;
        options.romAsReadChecksum = patch.ups ? patch.xored.inputCrc : patch.built.sourceCrc;
        break;
    }
    if (change.patches.size() == 1 && change.patches[0].makesImage()) {
        options.romAsChanged = change.patches[0].image();
        options.romAsChangedAt = static_cast<std::int64_t>(change.patches[0].headerSize);
    }
}

void appendNotices(std::vector<std::string>& to, const std::vector<std::string>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

RomBytesList PatchChange::writes() const
{
    if (!oneIps)
        return listedWrites;
    const ReadPatch& patch = patches[0];
    return {&patch, patch.ips.records.size(), [](const void* list, std::size_t index) {
                const auto& ips = *static_cast<const ReadPatch*>(list);
                const IpsPatchRecord record = ips.ips.records[index];
                return RomBytes{record.offset, ips.runs->of(record)};
            }};
}

std::vector<RomChange> LandedChange::undoPieces() const
{
    if (rangeChanges.empty())
        return entryChanges;
    std::vector<RomChange> pieces;
    for (const RomRangeChange range : rangeChanges) {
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

PatchChangePlan planPatchChange(const ChangeTargets& targets,
                                std::span<const std::string> patchPaths)
{
    PatchChangePlan plan;
    PatchChange& change = plan.change;
    if ((plan.refusal = readPatches(patchPaths, change.patches)).failed())
        return plan;
    RomSeen rom;
    if ((plan.refusal = seeRom(targets, change, rom)).failed())
        return plan;
    for (ReadPatch& patch : change.patches) {
        plan.refusal = patch.bps   ? checkBps(targets, change, patch, rom)
                       : patch.ups ? checkUps(targets, change, patch, rom)
                                   : checkIps(targets, change, patch, rom);
        if (plan.refusal.failed())
            return plan;
    }
    change.oneIps = change.patches.size() == 1 && !change.patches[0].makesImage();
    change.resized =
        change.patches.size() == 1 && change.patches[0].makesImage() &&
        change.patches[0].headerSize + change.patches[0].image().size() != change.romBytes.size();
    if (change.oneIps)
        change.ipsSize = change.patches[0].ipsSize;
    else if (!change.resized)
        plan.refusal = planWrites(targets, change, rom);
    return plan;
}

LandedChange landPatchChange(PatchChange& change, const ChangeTargets& targets)
{
    LandedChange landed;
    if (targets.toCopy()) {
        // The patched image is made in memory and written whole to the copy; the ROM is only
        // read.
        if (change.resized) {
            // The copier header the patch went beneath, if any, then its image.
            ReadPatch& patch = change.patches[0];
            std::vector<std::uint8_t>& image = patch.image();
            image.insert(image.begin(), change.romBytes.begin(),
                         change.romBytes.begin() + std::ptrdiff_t(patch.headerSize));
            landed.copy = std::move(image);
        } else if (ReadPatch* const patch = oneImageWithoutHeader(change)) {
            // Its image is the copy, and the ROM as read the bytes before: the report points
            // into both, which keep their buffers as the image moves.
            landed.copy = std::move(patch->image());
            landed.rangeChanges.borrow(change.romBytes, landed.copy, 0);
            for (const RomBytes& write : change.writes())
                landed.rangeChanges.addBorrowed(write.offset, write.bytes.size());
        } else {
            landed.copy = std::move(change.romBytes);
            const std::int64_t romSize = std::int64_t(landed.copy.size());
            std::int64_t grown = romSize;
            for (const RomBytes& write : change.writes())
                grown = std::max(grown, write.offset + std::int64_t(write.bytes.size()));
            landed.copy.resize(std::size_t(grown));
            landed.rangeChanges = applyToCopy(landed.copy, change.writes());
            if (change.oneIps)
                landed.copy.resize(std::size_t(change.ipsSize));
        }
        landed.outcome.notices = change.notices;
        return landed;
    }
    RomWriteOptions options;
    options.path = targets.romPath;
    options.dryRun = targets.dryRun;
    options.progress = targets.progress;
    handOverRomAsRead(change, options);
    RomReport report = writeRomBytes(change.writes(), options);
    landed.outcome = outcomeOf(report, targets.dryRun);
    landed.outcome.notices.insert(landed.outcome.notices.begin(), change.notices.begin(),
                                  change.notices.end());
    landed.rangeChanges = std::move(report.rangeChanges);
    return landed;
}

LandedChange landEntryChange(std::span<const RomWrite> writes, const ChangeTargets& targets)
{
    RomWriteOptions options;
    options.path = targets.romPath;
    options.progress = targets.progress;
    // A copy: the writes are checked and their old bytes read as for a dry run, and the ROM,
    // read whole, is changed in memory; it stays as it is.
    options.dryRun = targets.dryRun || targets.toCopy();
    RomReport report = writeRom(writes, options);
    LandedChange landed;
    landed.outcome = outcomeOf(report, targets.dryRun);
    landed.entryChanges = std::move(report.changes);
    if (landed.outcome.failed() || !targets.toCopy() || targets.dryRun)
        return landed;
    WholeFileRead copy = readWholeFile(targets.romPath);
    if (!copy.ok()) {
        landed.outcome = {kExitFileError, "cannot read " + printableName(targets.romPath) + ": " +
                                              copy.error + "." + kNothingWritten};
        return landed;
    }
    for (const RomChange& write : landed.entryChanges) {
        if (std::size_t(write.offset) + std::size_t(write.byteCount) > copy.bytes.size()) {
            landed.outcome = {kExitFileError, printableName(targets.romPath) +
                                                  " changed while it was read." + kNothingWritten};
            return landed;
        }
        std::copy_n(write.after.begin(), write.byteCount, copy.bytes.begin() + write.offset);
    }
    landed.copy = std::move(copy.bytes);
    return landed;
}

ChangeOutcome writeChangeFiles(const ChangeTargets& targets, LandedChange& landed,
                               bool wroteSomething, const ChangeFileWritten& told)
{
    ChangeOutcome done = landed.outcome;
    if (targets.toCopy()) {
        ChangeOutcome written = writePatchFile(targets.copyPath, landed.copy, targets.romPath);
        written.notices.insert(written.notices.begin(), done.notices.begin(), done.notices.end());
        if (written.failed())
            return written;
        told(ChangeFile::Copy, landed.copy.size());
        done = std::move(written);
    } else if (wroteSomething) {
        done.landedIn = targets.romAsGiven;
    }
    if (!targets.undoPath)
        return done;
    UndoPatchWritten undo = writeUndoPatch(landed.undoPieces(), targets.romPath, *targets.undoPath);
    appendNotices(done.notices, undo.outcome.notices);
    if (undo.written)
        told(ChangeFile::UndoPatch, undo.records);
    if (undo.outcome.failed()) {
        undo.outcome.notices = done.notices;
        return undo.outcome;
    }
    return done;
}

} // namespace VornicEditor
