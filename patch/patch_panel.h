// The patch panel without a window: which list is shown, what a selection does to the rest of
// the panel, and Apply. The main window binds each field of PanelState to a control, calls
// one operation per user action, and then reads the state back.
//
//   window event ──> PatchPanel operation ──> catalogue ──> ROM writer
//   window controls <── state() / apply()'s outcome
#pragma once

#include "patch/catalogue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VornicEditor
{

struct PanelState {
    bool charactersVisible = true;
    bool physicsVisible = false;
    int charactersSelected = -1; // -1: no row selected
    int physicsSelected = -1;
    double value = 0;
    int minimum = 0;
    int maximum = kLargestPatchValue; // lowered by entries, never raised back above 255 once set
    // The first entry's address until a selection shows another.
    std::string caption{entriesOf(PatchList::Characters).front().caption};
    std::string picturePath; // empty: the initial preview picture is still shown

    bool operator==(const PanelState&) const = default;
};

enum class ApplyOutcome {
    NothingToApply,      // the visible list has no selection
    Applied,             // every write landed
    AppliedAndConfirmed, // every write landed and the entry wants a confirmation window
    Failed,              // nothing changed in the file (or it was put back); see message
};

struct PanelApplyResult {
    ApplyOutcome outcome = ApplyOutcome::NothingToApply;
    // For Failed: the file, the reason, and what became of the file. For the Applied ones:
    // what the user should still hear, such as an interrupted earlier change put back.
    std::string message;
    std::vector<RomChange> changes; // for Applied: each write's bytes before and after, in order
};

class PatchPanel final
{
public:
    explicit PatchPanel(RomWriteOptions romOptions = {});

    const PanelState& state() const { return state_; }

    // The "Characters" and "Physics" buttons: swap which list is shown, nothing else.
    void showCharactersList();
    void showPhysicsList();

    // A list's selected row changed to index (-1 for none): the entry's selection effects.
    void selectCharactersEntry(int index);
    void selectPhysicsEntry(int index);

    // The value box: kept between the minimum and the maximum.
    void setValue(double value);

    // The "Apply" button. Never changes the panel state.
    PanelApplyResult apply() const;

    // The value as Apply hands it to the catalogue: truncated toward zero.
    std::int32_t patchValue() const;

    // The entry Apply would apply now: the visible list's selection, or nullptr for none.
    const PatchEntry* applyTarget() const;

    // Where Apply writes, for whatever else reads or writes the same ROM.
    const RomWriteOptions& romOptions() const { return romOptions_; }

private:
    void select(PatchList list, int index);

    PanelState state_;
    RomWriteOptions romOptions_;
};

} // namespace VornicEditor
