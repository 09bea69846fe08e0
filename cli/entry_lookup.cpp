#include "entry_lookup.h"

#include <array>
#include <charconv>

namespace VornicEditor::Cli
{
namespace
{

constexpr std::int32_t kLargestValue = 65535;

struct ListName {
    PatchList list;
    std::string_view prefix;
};
constexpr std::array kListNames{ListName{PatchList::Characters, "characters:"},
                                ListName{PatchList::Physics, "physics:"}};

// Digits only: no sign, no spaces, no hexadecimal, which from_chars alone would let by in part
// ("12abc" reads as 12). Too many digits for the type read as no number.
template <typename Number> std::optional<Number> parseDigits(std::string_view text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    Number number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

} // namespace

std::string entryName(PatchList list, int index)
{
    for (const ListName& name : kListNames) {
        if (name.list == list)
            return std::string(name.prefix) + std::to_string(index);
    }
    return {};
}

std::optional<EntryPlace> findEntryNamed(std::string_view name)
{
    for (const ListName& listName : kListNames) {
        if (!name.starts_with(listName.prefix))
            continue;
        const std::optional<int> index = parseDigits<int>(name.substr(listName.prefix.size()));
        if (!index)
            return std::nullopt;
        if (const PatchEntry* entry = findEntry(listName.list, *index))
            return EntryPlace{listName.list, *index, entry};
        return std::nullopt;
    }
    for (const ListName& listName : kListNames) {
        const auto entries = entriesOf(listName.list);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].itemText == name)
                return EntryPlace{listName.list, static_cast<int>(i), &entries[i]};
        }
    }
    return std::nullopt;
}

std::int32_t largestValueOf(const PatchEntry& entry)
{
    return entry.maximumToSet().value_or(kLargestValue);
}

std::optional<std::int32_t> parseValue(std::string_view text, std::int32_t largest)
{
    const std::optional<std::int64_t> value = parseDigits<std::int64_t>(text);
    if (!value || *value > largest)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

EntryChoices chooseEntries(std::span<const EntryArgument> arguments)
{
    EntryChoices result;
    for (const EntryArgument& argument : arguments) {
        const std::optional<EntryPlace> place = findEntryNamed(argument.entry);
        if (!place) {
            result.error = "unknown entry \"" + argument.entry +
                           "\": use characters:N, physics:N or an item text that list shows";
            return result;
        }
        const std::int32_t largest = largestValueOf(*place->entry);
        const std::optional<std::int32_t> value = parseValue(argument.value, largest);
        if (!value) {
            result.error = "the value for " + std::string(place->entry->itemText) + " (" +
                           entryName(place->list, place->index) +
                           ") must be a whole number from 0 to " + std::to_string(largest) +
                           ", not \"" + argument.value + "\"";
            return result;
        }
        result.choices.push_back({*place, *value});
    }
    return result;
}

} // namespace VornicEditor::Cli
