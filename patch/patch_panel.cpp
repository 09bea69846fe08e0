/*
 * Keeps the panel's state and turns user actions into changes of it. Selections and typed values
 * update the state at once, while Apply only reads it: it takes the visible list's entry and the
 * truncated value, hands both to the catalogue and translates the report into an outcome.
 */
#include "patch/patch_panel.h"

#include <algorithm>
#include <cmath>

namespace VornicEditor
{

PatchPanel::PatchPanel(RomWriteOptions romOptions) : romOptions_(std::move(romOptions)) {}

void PatchPanel::showCharactersList()
{
    state_.physicsVisible = false;
    state_.charactersVisible = true;
}

void PatchPanel::showPhysicsList()
{
    state_.charactersVisible = false;
    state_.physicsVisible = true;
}

void PatchPanel::selectCharactersEntry(int index)
{
    select(PatchList::Characters, index);
}

void PatchPanel::selectPhysicsEntry(int index)
{
    select(PatchList::Physics, index);
}

// The index is stored before the lookup, so -1 clears the selection for Apply while caption,
// maximum and picture stay as they were.
void PatchPanel::select(PatchList list, int index)
{
    (list == PatchList::Characters ? state_.charactersSelected : state_.physicsSelected) = index;
    const PatchEntry* entry = findEntry(list, index);
    if (!entry)
        return;
    state_.caption = entry->caption;
    if (const auto maximum = entry->maximumToSet()) {
        state_.maximum = *maximum;
        // A value above the new maximum comes down with it: 300 becomes 255 under a maximum of
        // 255.
        state_.value = std::min(state_.value, double(state_.maximum));
    }
    if (!entry->picturePath.empty())
        state_.picturePath = entry->picturePath;
}

void PatchPanel::setValue(double value)
{
    // NaN compares false with both limits, so clamp would let it through and the later conversion
    // to an integer would be undefined.
    if (std::isnan(value))
        return;
    state_.value = std::clamp(value, double(state_.minimum), double(state_.maximum));
}

std::int32_t PatchPanel::patchValue() const
{
    return static_cast<std::int32_t>(std::trunc(state_.value));
}

const PatchEntry* PatchPanel::applyTarget() const
{
    // The visible list decides; the hidden one is not consulted even when it has a selection.
    if (state_.charactersVisible)
        return findEntry(PatchList::Characters, state_.charactersSelected);
    if (state_.physicsVisible)
        return findEntry(PatchList::Physics, state_.physicsSelected);
    return nullptr;
}

PanelApplyResult PatchPanel::apply() const
{
    const PatchEntry* entry = applyTarget();
    if (!entry)
        return {};

    ApplyResult result = applyEntry(*entry, patchValue(), romOptions_);
    if (!result.ok())
        return {ApplyOutcome::Failed, result.message(), {}};
    // Braced initializers run left to right, so the notice text is built before the changes are
    // moved out of the report.
    return {result.confirms ? ApplyOutcome::AppliedAndConfirmed : ApplyOutcome::Applied,
            result.report.noticeText(), std::move(result.report.changes)};
}

} // namespace VornicEditor
