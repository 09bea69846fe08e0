/*
 * Builds the text that commands print: the catalogue as a listing or as bare names, the lines for
 * changes, records and undo patches, and messages squeezed into one line. The catalogue functions
 * walk the entries of both lists and describe each entry's writes from its templates. The change
 * lines all come from writeChangeLine, which fills a buffer the caller provides; two functions
 * wrap the result in a string, and writeRangeChangeLine hands the buffer through.
 */
#include "cli/text_output.h"

#include "change/standard_streams.h"

#include <algorithm>
#include <charconv>

namespace VornicEditor::Cli
{
namespace
{

// What one write of the table puts where, in words.
std::string describeTemplate(const WriteTemplate& write)
{
    const std::string at = " at " + hexOffset(write.offset);
    switch (write.value) {
    case WriteValue::FixedByte:
        return "0x" + hexByte(write.fixedByte) + at;
    case WriteValue::PatchValue:
        return write.count == ByteCount::One ? "the value's low byte" + at : "the value" + at;
    case WriteValue::PatchValuePlusOne:
        return "the value + 1" + at;
    }
    return {};
}

std::string describeBranch(std::span<const WriteTemplate> writes)
{
    // An entry may write nothing in one of its states; the word keeps that line of the listing
    // from ending blank.
    if (writes.empty())
        return "nothing";
    std::string text;
    for (const WriteTemplate& write : writes) {
        if (!text.empty())
            text += ", ";
        text += describeTemplate(write);
    }
    return text;
}

// Fixed bytes are passed over whatever their count says, since the rule about values above 255
// concerns only writes that carry the value.
bool writesByRule(std::span<const WriteTemplate> writes)
{
    for (const WriteTemplate& write : writes) {
        if (write.value != WriteValue::FixedByte && write.count == ByteCount::ByRule)
            return true;
    }
    return false;
}

void listEntries(std::string& text, std::string_view heading, PatchList list)
{
    text += std::string(heading) + "\n";
    const auto entries = entriesOf(list);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PatchEntry& entry = entries[i];
        text +=
            "  " + entryName(list, static_cast<int>(i)) + "  " + std::string(entry.itemText) + "\n";
        text += "      values  0 to " + std::to_string(largestValueOf(entry));
        if (entry.condition == Condition::ValueIsOne)
            text += ": 1 = on, anything else = off";
        text += "\n";
        if (entry.condition == Condition::ValueIsOne) {
            text += "      on      " + describeBranch(entry.writesWhenMet) + "\n";
            text += "      off     " + describeBranch(entry.writesOtherwise) + "\n";
        } else {
            // Without the on/off condition only writesWhenMet is listed.
            text += "      writes  " + describeBranch(entry.writesWhenMet) + "\n";
        }
        // The rule only shows where a value above 255 can be given at all.
        if (writesByRule(entry.writesWhenMet) && largestValueOf(entry) > 255)
            text += "              (one byte; two, low byte first, when the value is above 255)\n";
    }
}

} // namespace

std::string catalogueListing()
{
    std::string text;
    listEntries(text, "Characters", PatchList::Characters);
    text += "\n";
    listEntries(text, "Physics", PatchList::Physics);
    return text;
}

// One entry to a line, its name and its text parted by a tab, with no headings, in the same order
// as catalogueListing.
std::string catalogueNames()
{
    std::string text;
    for (const PatchList list : {PatchList::Characters, PatchList::Physics}) {
        const auto entries = entriesOf(list);
        for (std::size_t i = 0; i < entries.size(); ++i)
            text += entryName(list, static_cast<int>(i)) + "\t" + std::string(entries[i].itemText) +
                    "\n";
    }
    return text;
}

// Reads through choice.place.entry, so the choice must already have been matched to an entry.
std::string choiceHeading(const EntryChoice& choice)
{
    return std::string(choice.place.entry->itemText) + " (" +
           entryName(choice.place.list, choice.place.index) + ") = " + std::to_string(choice.value);
}

namespace
{

// The line written at to, with room for kLongestRangeChangeLine; indent: the two spaces
// before it and its line break after it. Returns where it ends.
char* writeChangeLine(char* to, std::int32_t offset, std::span<const std::uint8_t> before,
                      std::span<const std::uint8_t> after, bool run, bool indent)
{
    if (indent) {
        *to++ = ' ';
        *to++ = ' ';
    }
    to = writeHexOffset(to, offset);
    *to++ = ' ';
    *to++ = ' ';
    // Long changes show only their size, which keeps the line within the buffer. With run, the
    // first byte stands for all of them, so the caller must pass true only when they are equal;
    // nothing here checks it.
    if (after.size() > kChangeLineBytes) {
        // Twenty characters hold the largest 64-bit number, 18446744073709551615, so the
        // conversion cannot run out of room.
        to = std::to_chars(to, to + 20, after.size()).ptr;
        to = std::copy_n(" bytes", 6, to);
        if (run) {
            to = std::copy_n(" of ", 4, to);
            to = writeHexBytes(to, after.first(1));
        }
    } else {
        // Only the length of after was tested, yet before is written whole too, so it must be no
        // longer than after for the line to fit.
        to = writeHexBytes(to, before);
        for (const char c : {' ', '-', '>', ' '})
            *to++ = c;
        to = writeHexBytes(to, after);
    }
    if (indent)
        *to++ = '\n';
    return to;
}

std::string changeLineOf(std::int32_t offset, std::span<const std::uint8_t> before,
                         std::span<const std::uint8_t> after, bool run)
{
    char line[kLongestRangeChangeLine];
    // No zero byte ends the line, so the string is made from its start and its end.
    return {line, writeChangeLine(line, offset, before, after, run, false)};
}

} // namespace

std::string changeLine(const RomChange& change)
{
    // Only the first byteCount bytes on each side belong to the change; the count must not be
    // negative or exceed what before and after hold.
    const auto count = static_cast<std::size_t>(change.byteCount);
    return changeLineOf(change.offset, std::span(change.before).first(count),
                        std::span(change.after).first(count), false);
}

std::string rangeChangeLine(const RomRangeChange& change, bool run)
{
    return changeLineOf(change.offset, change.before, change.after, run);
}

// The returned end is where the next line can start, so a caller can set many lines one after
// another in a single buffer, as long as each has its full room.
char* writeRangeChangeLine(char* to, const RomRangeChange& change, bool run)
{
    return writeChangeLine(to, change.offset, change.before, change.after, run, true);
}

std::string undoPatchLine(const std::string& undoPath, std::size_t records)
{
    return "Wrote the undo patch " + outputName(undoPath) + " (" +
           plural(records, "record", "records") + ").\n";
}

std::string recordLine(const IpsRecord& record)
{
    return hexOffset(record.offset) + "  " + hexBytes(record.data);
}

std::string oneLine(std::string_view message)
{
    std::string text(message);
    for (char& c : text) {
        // Done before printableName, so that a message of several lines reads as words with spaces
        // between them and not with escapes.
        if (c == '\n')
            c = ' ';
    }
    // Whatever control character is left came from a name: shown as an escape, it cannot
    // move the terminal's cursor or hide the rest of the line.
    return printableName(text);
}

} // namespace VornicEditor::Cli
