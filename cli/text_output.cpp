#include "text_output.h"

#include <cstdio>

namespace VornicEditor::Cli
{
namespace
{

std::string hexByte(std::uint8_t byte)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

template <typename Bytes> std::string hexBytes(const Bytes& bytes, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += hexByte(bytes[i]);
    }
    return text;
}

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

std::string choiceHeading(const EntryChoice& choice)
{
    return std::string(choice.place.entry->itemText) + " (" +
           entryName(choice.place.list, choice.place.index) + ") = " + std::to_string(choice.value);
}

std::string changeLine(const RomChange& change)
{
    const auto count = static_cast<std::size_t>(change.byteCount);
    return hexOffset(change.offset) + "  " + hexBytes(change.before, count) + " -> " +
           hexBytes(change.after, count);
}

std::string recordLine(const IpsRecord& record)
{
    return hexOffset(record.offset) + "  " + hexBytes(record.data, record.data.size());
}

std::string ipsErrorText(const IpsEncoding& encoding)
{
    const std::string where = "the write at " + hexOffset(encoding.failedOffset);
    switch (encoding.error) {
    case IpsError::None:
        break;
    case IpsError::BadByteCount:
        return where + " must have 1 to 4 bytes";
    case IpsError::NegativeOffset:
        return "a write cannot start before the beginning of the ROM";
    case IpsError::OffsetTooLarge:
        return where + " lies beyond 0xFFFFFF, the last offset an IPS record can name";
    case IpsError::NeedsByteBeforeEof:
        return where + " must start one byte earlier in an IPS patch and carry the byte at " +
               hexOffset(kIpsByteBeforeEofOffset) +
               ", which is unknown: give the ROM to read it from with --rom PATH";
    }
    return {};
}

std::string oneLine(std::string_view message)
{
    std::string text(message);
    for (char& c : text) {
        if (c == '\n')
            c = ' ';
    }
    // Whatever control character is left came from a name: shown as an escape, it cannot
    // move the terminal's cursor or hide the rest of the line.
    return printableName(text);
}

std::string helpText()
{
    return R"help(Usage: vornic-patch list
       vornic-patch show [--rom PATH] [--json] [ENTRY ...]
       vornic-patch apply [--rom PATH] [--dry-run] ENTRY VALUE [ENTRY VALUE ...]
       vornic-patch apply --undo-ips FILE [--rom PATH] ENTRY VALUE [ENTRY VALUE ...]
       vornic-patch apply-ips PATCH [--rom PATH] [--dry-run] [--undo-ips FILE]
       vornic-patch ips -o OUT.ips [--rom PATH] ENTRY VALUE [ENTRY VALUE ...]

Applies the patches of Vornic Editor to the game's ROM image from the command line, or
writes them as an IPS patch file to share.

Commands:
  list   Show both lists: each entry's name, the values it takes and what it writes.
  show   Show what the ROM image holds now at each entry's offsets (or the named
         entries'), with read access only: for an entry that writes a value, the bytes at
         each offset read as one byte and as two, and which of the two Apply would write
         back; for an entry of fixed bytes, "on", "off" or "neither", with the bytes.
         --json prints one JSON document for scripts instead.
  apply  Apply the entries, in the order given, to the ROM image as one change, with the
         checks of the editor's Apply: every write is checked before the first byte is
         written, and if any of them fails the file is left as it was. Prints each write
         as its offset, the bytes before and the bytes after.
  apply-ips
         Apply the IPS patch PATCH (plain records and runs of one byte) to the ROM image
         as one change, with the checks of apply. The whole patch is checked first: a
         file that is not an IPS patch or is cut short, a missing "EOF", anything after
         "EOF" (such as a size to cut the ROM to) and a record at or past the end of the
         ROM are refused, naming the record's offset in the patch, and nothing is written.
         The ROM image is never made longer.
  ips    Write the entries' writes, in the order given, to OUT.ips as an IPS patch: one
         record per write, never merged. OUT.ips is written whole or not at all, never over
         the ROM image or over anything but a plain file. The ROM image is not changed.

ENTRY is characters:N or physics:N, as list shows them, or an entry's exact item text in
quotes, such as "Lives (Start With)". VALUE is a whole number from 0 to the largest value
the entry takes, as list shows it, and is written as the editor would write it.

Options:
  --rom PATH          apply, apply-ips, show: the ROM image (default: file.bin in the
                      working directory). ips: the ROM to read the byte at 0x454F45 from, read
                      only when a write starts at 0x454F46 (see below).
  --dry-run           apply, apply-ips: check everything and print the writes, but write
                      nothing; the ROM is opened for reading only.
  --undo-ips FILE     apply, apply-ips: once the change has landed, write FILE, an IPS
                      patch that puts back every byte the change overwrote; apply-ips FILE
                      then gives the ROM image back as it was. Written whole or not at all,
                      and not at all when the change fails.
  --json              show: print one JSON document, an array with one object per entry:
                      list, index, name, state (entries of fixed bytes), and bytes, one
                      {"offset": N, "bytes": [...]} per offset the entry writes.
  -o, --output PATH   ips: the IPS patch file to write.
  -h, --help          Show this help and exit.
  --version           Show the version and exit.

An IPS record cannot start at 0x454F46, as those offset bytes read "EOF", the end mark.
Such a record starts at 0x454F45 instead and carries the byte at 0x454F45 first: the one
an earlier write of the same patch put there, or else the ROM's own, read from --rom. With
neither, ips refuses. A write at 0x1000000 or beyond does not fit an IPS record and is
refused. No entry of the catalogue writes at either.

A change reaches the ROM whole or not at all. Before its first byte moves, the bytes it
overwrites are kept in PATH-journal beside the ROM (file.bin-journal) and flushed to the
disk; the journal goes once the ROM is. If a crash or a power loss cuts a change short, the
next change to that ROM puts those bytes back first and says so; a dry run tells when a
journal is waiting. Where no journal can be made, the change goes on without one and says
so. One change at a time: a second one waits about two seconds for the first, then gives up.

Exit status: 0 when done; 1 when a file cannot be read or written (also when a record of an
IPS patch lies beyond the end of the ROM image, when a dry run finds that a real change would
be refused, and when an undo patch cannot be written after its change landed); 2 when the
command line is wrong or an IPS patch is malformed; 3 when a change landed (in the ROM, or
in OUT.ips) but its report could not be printed. Apart from those two cases of a change that
landed, an error leaves the ROM and every file as they were, or as the journal puts them back.
)help";
}

} // namespace VornicEditor::Cli
