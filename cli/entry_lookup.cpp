/*
 * Finds the catalogue entries that typed names stand for, reads their values, and words the error
 * when either is wrong. Names are compared in the form comparableName gives them, on both sides,
 * so lookup and suggestions forgive the same things. chooseEntries ties it together: it looks up
 * the entry, asks for its largest value, parses the value against that, and stops at the first
 * pair that fails.
 */
#include "cli/entry_lookup.h"

#include "cli/edit_distance.h"
#include "text/display_text.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace VornicEditor::Cli
{
namespace
{

// The prefixes are in lower case because they are matched against names comparableName has
// lowered, and end in a colon, which unknownEntryText cuts off again to get the list's name.
struct ListName {
    PatchList list;
    std::string_view prefix;
};
constexpr std::array kListNames{ListName{PatchList::Characters, "characters:"},
                                ListName{PatchList::Physics, "physics:"}};

// Digits only: no sign, no spaces, nothing after them, which from_chars alone would let by in
// part ("12abc" reads as 12). Too many digits for the type read as no number.
template <typename Number> std::optional<Number> parseDigits(std::string_view text, int base = 10)
{
    const std::string_view digits =
        base == 16 ? "0123456789abcdefABCDEF" : std::string_view("0123456789");
    if (text.empty() || text.find_first_not_of(digits) != std::string_view::npos)
        return std::nullopt;
    Number number = 0;
    // "99999999999" passes the digit check but is out of range for a 32-bit int, so from_chars
    // gives an error and the result is nullopt.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// What two names are compared by: a user may type an item text in any case, with spaces
// around it, or leave out its final period, and still mean that entry and no other.
std::string comparableName(std::string_view name)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && isSpace(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && isSpace(name.back()))
        name.remove_suffix(1);
    // The spaces go first, so that "Lives. " loses its period too. Just one period is dropped, and
    // a space before it stays.
    if (name.ends_with('.'))
        name.remove_suffix(1);
    std::string text(name);
    // Only the ASCII letters A to Z change, so the bytes of UTF-8 characters stay as they are.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The list a name of the form "characters:N" points into, whatever follows the colon.
const ListName* listNamedIn(std::string_view comparable)
{
    // The pointer leads into a constexpr array at namespace scope, so it stays valid after the
    // call.
    for (const ListName& listName : kListNames) {
        if (comparable.starts_with(listName.prefix))
            return &listName;
    }
    return nullptr;
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// "a", "a or b", "a, b or c"
std::string alternatives(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += quoted(names[i]);
    }
    return text;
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
    const std::string wanted = comparableName(name);
    // A name with a list's prefix is settled here and is not tried as an item text.
    // "characters:02" gives index 2, while "characters: 2" fails on the space.
    if (const ListName* listName = listNamedIn(wanted)) {
        const std::optional<int> index =
            parseDigits<int>(std::string_view(wanted).substr(listName->prefix.size()));
        if (!index)
            return std::nullopt;
        if (const PatchEntry* entry = findEntry(listName->list, *index))
            return EntryPlace{listName->list, *index, entry};
        return std::nullopt;
    }
    // If two item texts compare equal, the first wins, with characters searched before physics.
    for (const ListName& listName : kListNames) {
        const auto entries = entriesOf(listName.list);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (comparableName(entries[i].itemText) == wanted)
                return EntryPlace{listName.list, static_cast<int>(i), &entries[i]};
        }
    }
    return std::nullopt;
}

std::vector<std::string> suggestedNames(std::string_view name)
{
    const std::string wanted = comparableName(name);
    if (wanted.empty() || listNamedIn(wanted))
        return {};
    // A third of the name may be mistyped; a short name gets two mistakes, or every entry
    // would be close to a name of one or two letters.
    const std::size_t allowed = std::max<std::size_t>(2, wanted.size() / 3);
    // The limit above is 4 for a name of 12 characters, and 2 for one of 5, where a third would be
    // only 1.
    struct Candidate {
        std::string name;
        bool containsWanted; // the user typed part of it, such as "Lives"
        std::size_t distance;
    };
    std::vector<Candidate> candidates;
    for (const ListName& listName : kListNames) {
        const auto entries = entriesOf(listName.list);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Each entry is tried under both its names. The loop variable is a copy, so it can be
            // moved into the list once its comparable form has been taken.
            for (std::string candidate : {entryName(listName.list, static_cast<int>(i)),
                                          std::string(entries[i].itemText)}) {
                const std::string comparable = comparableName(candidate);
                const bool contains =
                    wanted.size() >= 3 && comparable.find(wanted) != std::string::npos;
                const std::size_t distance = editDistance(wanted, comparable);
                if (contains || distance <= allowed)
                    candidates.push_back({std::move(candidate), contains, distance});
            }
        }
    }
    // Names that contain the typed text come first, then the nearer ones. The sort is stable, so
    // ties keep the order of the catalogue.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         if (a.containsWanted != b.containsWanted)
                             return a.containsWanted;
                         return a.distance < b.distance;
                     });
    // Only the closest of the guesses: "charcters:2" means characters:2, not characters:1.
    std::vector<std::string> names;
    // When the best candidate contains the typed text, mere near misses may still fill up the
    // three places; otherwise the list ends at the first one farther away than the best.
    for (const Candidate& candidate : candidates) {
        const Candidate& closest = candidates.front();
        if (names.size() == 3 || (!candidate.containsWanted && !closest.containsWanted &&
                                  candidate.distance > closest.distance))
            break;
        names.push_back(candidate.name);
    }
    return names;
}

std::string unknownEntryText(std::string_view name)
{
    const std::string start = "unknown entry " + quoted(name) + ": ";
    if (const ListName* listName = listNamedIn(comparableName(name))) {
        const std::string_view list = listName->prefix.substr(0, listName->prefix.size() - 1);
        const int last = static_cast<int>(entriesOf(listName->list).size()) - 1;
        return start + "the " + std::string(list) + " list has " + entryName(listName->list, 0) +
               " to " + entryName(listName->list, last);
    }
    const std::vector<std::string> suggestions = suggestedNames(name);
    if (suggestions.empty())
        return start + "use characters:N, physics:N or an item text that list shows";
    return start + "did you mean " + alternatives(suggestions) + "?";
}

std::int32_t largestValueOf(const PatchEntry& entry)
{
    return entry.maximumToSet().value_or(kLargestPatchValue);
}

std::optional<std::int32_t> parseValue(std::string_view text, std::int32_t largest)
{
    // Hexadecimal as ROM hackers write it: after "0x" or "$".
    int base = 10;
    // One prefix at most is taken off. "0x" alone leaves an empty text and "$0x1F" leaves an x
    // among the digits, and parseDigits refuses both.
    for (const std::string_view prefix : {"0x", "0X", "$"}) {
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            base = 16;
            break;
        }
    }
    // Read as 64 bits and compared with largest before the cast, so the cast cannot lose anything:
    // "0x1F" gives 31, and "256" is refused where largest is 255. No sign gets through, so the
    // value is not below 0.
    const std::optional<std::int64_t> value = parseDigits<std::int64_t>(text, base);
    if (!value || *value > largest)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// On an error, choices may still hold the pairs before the wrong one, so callers have to look at
// ok() first. An entry given twice is kept twice, in order.
EntryChoices chooseEntries(std::span<const EntryArgument> arguments)
{
    EntryChoices result;
    for (const EntryArgument& argument : arguments) {
        const std::optional<EntryPlace> place = findEntryNamed(argument.entry);
        if (!place) {
            result.error = unknownEntryText(argument.entry);
            return result;
        }
        const std::int32_t largest = largestValueOf(*place->entry);
        const std::optional<std::int32_t> value = parseValue(argument.value, largest);
        if (!value) {
            result.error = "the value for " + std::string(place->entry->itemText) + " (" +
                           entryName(place->list, place->index) +
                           ") must be a whole number from 0 to " + std::to_string(largest) +
                           ", not \"" + argument.value +
                           "\" (or in hexadecimal after 0x or $, up to " + hexOffset(largest) + ")";
            return result;
        }
        result.choices.push_back({*place, *value});
    }
    return result;
}

} // namespace VornicEditor::Cli
