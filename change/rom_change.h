// One change to the ROM, made the one way every front end makes it: `vornic-patch apply`
// (the catalogue's entries), `apply-ips` and `apply-bps` (patch files), and the window's Apply
// and dropped patches. The steps, in order, each handing back values and printing nothing:
//
//   1. checkChangeTargets (change_targets.h): outputs that would take the place of the ROM, a
//      patch or one another, or that cannot be written, refused before anything is read.
//   2. planPatchChange: every patch read whole and checked against the ROM as it is (IPS
//      records against its size, a BPS patch's CRC-32s and target), their writes merged and
//      refused where two disagree, and weighed against the largest journal of the ROM.
//   3. landPatchChange or landEntryChange: the writes go to the ROM writer (rom/) as one
//      change that lands whole or not at all, or, for a copy, are made in memory.
//   4. The caller reports what landed (LandedChange), and unless it was a dry run,
//      writeChangeFiles writes the copy and then the undo patch, telling the caller of each.
//
// A failure at any step is a ChangeOutcome with its reason in words; after step 3 it says
// what became of the ROM. A dry run (targets.dryRun) is "check this patch against this ROM":
// steps 1 to 3 with nothing written, and an outcome of status 1 with no error when a real
// change would be refused, its reason among the notices.
#pragma once

#include "change/change_outcome.h"
#include "change/change_targets.h"
#include "files/read_whole_file.h"
#include "formats/bps_decoder.h"
#include "formats/ips_decoder.h"
#include "formats/patch_merge.h"
#include "formats/ups_patch.h"
#include "rom/rom_writer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace VornicEditor
{

// One patch, read whole and decoded against the ROM as it is before the change: an IPS
// patch's records, or a BPS or UPS patch's whole result.
struct ReadPatch {
    std::string path; // as given, "-" for standard input
    WholeFileRead file;
    bool bps = false;
    bool ups = false;
    IpsDecoding ips{};
    std::optional<IpsRunBytes> runs; // the bytes of ips's runs, made once it is checked
    std::int64_t ipsSize = 0;        // the size of the ROM image ips makes
    BpsDecoding built{};
    // A BPS or UPS patch for the ROM beneath its copier header (copier_header.h): the header's
    // size, before the bytes the patch reads and writes.
    std::size_t headerSize = 0;
    UpsDecoding xored{};

    // A BPS or UPS patch, which makes the whole image from the whole ROM.
    bool makesImage() const { return bps || ups; }
    std::vector<std::uint8_t>& image() { return ups ? xored.result : built.target; }
    const std::vector<std::uint8_t>& image() const { return ups ? xored.result : built.target; }
};

// The writes of one or more patches, checked and ready to land. writes() points into patches
// or merged, so a PatchChange is moved, never copied.
struct PatchChange {
    std::vector<ReadPatch> patches;
    std::vector<std::uint8_t> romBytes; // the ROM whole, when a BPS or UPS patch or a copy needs it
    // One IPS patch: its records go to the writer as they stand, one write each.
    bool oneIps = false;
    // One BPS or UPS patch that makes an image of another size, allowed only alone and to a
    // copy: its image is the copy, whole.
    bool resized = false;
    // The size of the image one IPS patch makes, which may grow or cut the ROM only alone and
    // to a copy: its records land in the copy grown to take them, which is cut last.
    std::int64_t ipsSize = 0;
    MergedWrites merged{};
    // The writes of any change but one IPS patch's: merged, or one image's differences.
    std::vector<RomBytes> listedWrites;
    // What the change is told with besides the writer's notices: a copier header kept, a check
    // left out at the user's word.
    std::vector<std::string> notices;

    // Every write of the change, in order: one IPS patch's records as they stand, read from
    // the patch and none copied, or listedWrites. Valid while the change is not moved.
    RomBytesList writes() const;

    PatchChange() = default;
    PatchChange(PatchChange&&) = default;
    PatchChange& operator=(PatchChange&&) = default;
    PatchChange(const PatchChange&) = delete;
    PatchChange& operator=(const PatchChange&) = delete;
};

struct PatchChangePlan {
    ChangeOutcome refusal; // why the change cannot be made; nothing was written
    PatchChange change;
};

// Step 2 for patch files: read, checked and planned, nothing written.
PatchChangePlan planPatchChange(const ChangeTargets& targets,
                                std::span<const std::string> patchPaths);

// What step 3 made of a change: in place, what the writer reports; to a copy, the copy.
struct LandedChange {
    // The reason it failed, with what became of the ROM; or the writer's notices, and for a
    // dry run that a real change would fail, status 1 without an error.
    ChangeOutcome outcome;
    std::vector<RomChange> entryChanges; // landEntryChange: each write before and after
    // landPatchChange: each range before and after; of one BPS or UPS patch, views of the
    // PatchChange's ROM and image (or of copy), valid while it is.
    RomRangeChanges rangeChanges;
    std::vector<std::uint8_t> copy; // to a copy: the patched image, whole

    // What the undo patch takes back: the writes in pieces of up to four bytes, in order.
    std::vector<RomChange> undoPieces() const;
};

// Step 3 for patch files: the writes of a planned change, landed.
LandedChange landPatchChange(PatchChange& change, const ChangeTargets& targets);

// Step 3 for the catalogue's writes: one change for them all; for a copy, checked and read as
// for a dry run, and the ROM read whole and changed in memory.
LandedChange landEntryChange(std::span<const RomWrite> writes, const ChangeTargets& targets);

// What writeChangeFiles tells its caller once a file is written: the copy with its size, or
// the undo patch with its records.
enum class ChangeFile { Copy, UndoPatch };
using ChangeFileWritten = std::function<void(ChangeFile file, std::size_t count)>;

// Step 4, after the change landed and was reported (not for a dry run): the copy, then the
// undo patch. landed.outcome's notices come first in what is handed back; landedIn names the
// ROM when a change landed in place and wrote something.
ChangeOutcome writeChangeFiles(const ChangeTargets& targets, LandedChange& landed,
                               bool wroteSomething, const ChangeFileWritten& told);

} // namespace VornicEditor
