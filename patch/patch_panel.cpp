#include "patch_panel.h"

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

void PatchPanel::select(PatchList list, int index)
{
    (list == PatchList::Characters ? state_.charactersSelected : state_.physicsSelected) = index;
    const PatchEntry* entry = findEntry(list, index);
    if (!entry)
        return;
    state_.caption = entry->caption;
    if (const auto maximum = entry->maximumToSet()) {
        state_.maximum = *maximum;
        state_.value = std::min(state_.value, double(state_.maximum));
    }
    if (!entry->picturePath.empty())
        state_.picturePath = entry->picturePath;
}

void PatchPanel::setValue(double value)
{
    if (std::isnan(value))
        return;
    state_.value = std::clamp(value, double(state_.minimum), double(state_.maximum));
}

std::int32_t PatchPanel::patchValue() const
{
    return static_cast<std::int32_t>(std::trunc(state_.value));
}

PanelApplyResult PatchPanel::apply() const
{
    // The visible list decides; the hidden one is not consulted even when it has a selection.
    const PatchEntry* entry = nullptr;
    if (state_.charactersVisible)
        entry = findEntry(PatchList::Characters, state_.charactersSelected);
    else if (state_.physicsVisible)
        entry = findEntry(PatchList::Physics, state_.physicsSelected);
    if (!entry)
        return {};

    const ApplyResult result = applyEntry(*entry, patchValue(), romOptions_);
    if (!result.ok())
        return {ApplyOutcome::Failed, result.message()};
    std::string notices;
    for (const std::string& notice : result.report.notices())
        notices += (notices.empty() ? "" : "\n") + notice;
    return {result.confirms ? ApplyOutcome::AppliedAndConfirmed : ApplyOutcome::Applied, notices};
}

} // namespace VornicEditor
