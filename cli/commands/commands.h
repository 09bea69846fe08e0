// The commands of vornic-patch, one file each in this folder and all of one shape: each takes
// the request as parsed and prints what it did on out, and hands back a CommandOutcome. None
// prints an error itself: runCommandLine (command_line.h) prints the outcome's notices and
// reason, so that every error line looks alike. Every check that can fail runs before
// anything is written, so a refusal at any step leaves every file as it was; a change that
// fails part-way is put back by the ROM writer, and one that a crash cuts short by the next
// change.
#pragma once

#include "cli/command_outcome.h"
#include "cli/request.h"

#include <iosfwd>

namespace VornicEditor::Cli
{

// `list [--names]`: both lists of the catalogue, or only the entries' names.
CommandOutcome runList(const Request& request, std::ostream& out);

// `show`: the ROM image's size, CRC32, MD5 and SHA-1, and what it holds at each entry's
// offsets, read with read access only, as text for people or, with --json, as one JSON
// document for scripts. Every entry, or those request.names names. A ROM that cannot be opened
// fails at once; an entry whose offsets lie beyond a short ROM is shown with the reason, and fails
// the command.
CommandOutcome runShow(const Request& request, std::ostream& out);

// `info PATCH`: what an IPS or BPS patch holds (its records, or its source's and target's
// sizes and CRC32s) and whether it fits the ROM image, which is only read. A patch that does
// not fit is told, not failed; one that cannot be read or is malformed fails.
CommandOutcome runInfo(const Request& request, std::ostream& out);

// `apply`: the entries' writes handed to the ROM writer as one change, and with --undo-ips
// the patch that takes it back.
CommandOutcome runApply(const Request& request, std::ostream& out);

// `apply-ips PATCH...` and `apply-bps PATCH...`: one or more patches, IPS or BPS whichever
// command is used (told by their first bytes), applied with the guarantees of `apply`. Every
// patch is read whole and checked against the ROM as it is before the change: IPS records
// against its size (the ROM is never made longer), a BPS patch's CRC-32s and its target. Then
// their writes are merged, refused where two patches write different bytes at one offset, and
// go to the ROM writer as one change, which lands whole or not at all; or, with --output, the
// patched image is written whole to a new file and the ROM is only read.
CommandOutcome runApplyPatches(const Request& request, std::ostream& out);

// `ips -o OUT.ips`: the entries' writes as an IPS patch, written as one whole file.
CommandOutcome runIps(const Request& request, std::ostream& out);

// `bps -o OUT.bps`: the BPS patch from the ROM as it is to the ROM with the entries applied,
// written as one whole file; the ROM is only read.
CommandOutcome runBps(const Request& request, std::ostream& out);

// `diff ORIGINAL MODIFIED -o OUT`: the IPS or BPS patch (--format, or the output's name) that
// turns ORIGINAL into MODIFIED, written as one whole file; both images are only read.
CommandOutcome runDiff(const Request& request, std::ostream& out);

// `recover [--discard]`: a journal left beside the ROM by an interrupted change, dealt with
// on the user's word. Without --discard its old bytes go back now, with the checks a change
// makes first (and a journal of the earlier format too); with --discard a journal of this
// program, whole or torn, is deleted after what it held is printed, and the ROM stays as it
// is.
CommandOutcome runRecover(const Request& request, std::ostream& out);

// `help [COMMAND]`: the help of every command, or of one.
CommandOutcome runHelp(const Request& request, std::ostream& out);

} // namespace VornicEditor::Cli
