// Patch files applied from the window, dropped on it or chosen with "Apply patch…": each is
// checked against the ROM as `vornic-patch apply-ips --dry-run` checks it, through the same
// change path (change/rom_change.h), every check before the first byte; what the check finds is
// worded for the notice that offers Apply. Apply then lands them as one journaled change, as
// the command line does, and hands back the bytes undo takes back.
#pragma once

#include "change/change_outcome.h"
#include "rom/rom_writer.h"

#include <QString>

#include <string>
#include <vector>

namespace VornicEditor
{

class ChangeProgressDialog;

struct PatchCheck {
    bool fits = false; // Apply may land them: nothing refused them
    QString text;      // what they are and what they write, or why they are refused
};

// The dry run: nothing is written. progress, when given, shows a long one's reads.
PatchCheck checkPatches(const std::string& romPath, const std::vector<std::string>& patchPaths,
                        ChangeProgressDialog* progress = nullptr);

struct PatchLanding {
    ChangeOutcome outcome;          // failed(): why, and what became of the ROM
    std::vector<RomChange> changes; // what landed, in pieces of up to four bytes, for undo
};

// The change itself, checked again as it is made. progress, when given, shows a long one.
PatchLanding landPatches(const std::string& romPath, const std::vector<std::string>& patchPaths,
                         ChangeProgressDialog* progress = nullptr);

// Whether the file begins as a patch of a format the change path reads.
bool looksLikePatch(const std::string& path);

} // namespace VornicEditor
