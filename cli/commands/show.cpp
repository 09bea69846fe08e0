#include "cli/commands/commands.h"

#include "checksum/checksums.h"
#include "cli/entry_lookup.h"
#include "cli/rom_path.h"
#include "cli/text_output.h"
#include "files/read_whole_file.h"
#include "patch/entry_state.h"

#include <cstdio>
#include <ostream>
#include <vector>

namespace VornicEditor::Cli
{
namespace
{

struct ShownEntry {
    EntryPlace place;
    EntryState state;
};

std::string_view listName(PatchList list)
{
    return list == PatchList::Characters ? "characters" : "physics";
}

// A JSON string literal: quotes, backslashes and control characters escaped; every other byte
// as it is, since the item texts are UTF-8 already.
std::string jsonString(std::string_view text)
{
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(c));
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// The identifiers ROM sets are catalogued by; a hash the system's library refuses is left out.
struct ShownRom {
    std::string name; // as the user gave it
    RomChecksums sums;
};

void printText(std::ostream& out, const ShownRom& rom, const std::vector<ShownEntry>& shown)
{
    out << rom.name << ": " << plural(rom.sums.size, "byte", "bytes") << '\n';
    out << "  CRC32  " << crc32Text(rom.sums.crc32) << '\n';
    if (rom.sums.md5)
        out << "  MD5    " << digestText(*rom.sums.md5) << '\n';
    if (rom.sums.sha1)
        out << "  SHA-1  " << digestText(*rom.sums.sha1) << '\n';
    for (const ShownEntry& entry : shown) {
        out << entry.place.entry->itemText << " (" << entryName(entry.place.list, entry.place.index)
            << ")";
        if (entry.state.state)
            out << ": " << switchStateName(*entry.state.state);
        out << '\n';
        for (const std::string& line : entryStateLines(entry.state))
            out << "  " << line << '\n';
    }
}

// What the next change makes of a journal beside the ROM, for the JSON document: null when
// there is none. state: "waiting" (its old bytes go back), "torn" (cut short before the ROM
// changed: deleted), "landed" (its change is whole: deleted) or "refused" (one the next change
// cannot judge or trust, and refuses to go past).
std::string journalJson(const RomReport& waiting, const std::string& romPath)
{
    const auto stateOf = [&]() -> std::string_view {
        switch (waiting.journal) {
        case JournalFound::Waiting:
            return "waiting";
        case JournalFound::WaitingTorn:
            return "torn";
        case JournalFound::WaitingKept:
            return "landed";
        default:
            return waiting.wouldFail != RomError::None ? "refused" : "";
        }
    };
    const std::string_view state = stateOf();
    if (state.empty())
        return "null";
    std::string json = "{\"path\": " + jsonString(printableName(waiting.journalPath)) +
                       ", \"state\": " + jsonString(state);
    if (state == "waiting")
        json += ", \"writes\": " + std::to_string(waiting.journalWrites);
    json += ", \"recover\": " + jsonString(recoverCommand(romPath)) + ", \"notices\": [";
    const std::vector<std::string> notices = waiting.notices();
    for (std::size_t i = 0; i < notices.size(); ++i)
        json += (i == 0 ? "" : ", ") + jsonString(notices[i]);
    return json + "]}";
}

void printJson(std::ostream& out, const ShownRom& rom, const std::string& journal,
               const std::vector<ShownEntry>& shown)
{
    out << "{\n  \"rom\": {\"path\": " << jsonString(rom.name) << ", \"size\": " << rom.sums.size
        << ", \"crc32\": " << jsonString(crc32Text(rom.sums.crc32));
    if (rom.sums.md5)
        out << ", \"md5\": " << jsonString(digestText(*rom.sums.md5));
    if (rom.sums.sha1)
        out << ", \"sha1\": " << jsonString(digestText(*rom.sums.sha1));
    out << "},\n  \"journal\": " << journal << ",\n  \"entries\": [";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ShownEntry& entry = shown[i];
        out << (i == 0 ? "\n" : ",\n")
            << "    {\"list\": " << jsonString(listName(entry.place.list))
            << ", \"index\": " << entry.place.index
            << ", \"name\": " << jsonString(entry.place.entry->itemText);
        if (entry.state.state)
            out << ", \"state\": " << jsonString(switchStateName(*entry.state.state));
        if (!entry.state.ok())
            out << ", \"error\": " << jsonString(oneLine(entry.state.read.message()));
        out << ", \"bytes\": [";
        for (std::size_t n = 0; n < entry.state.offsets.size(); ++n) {
            const OffsetReading& r = entry.state.offsets[n];
            out << (n == 0 ? "" : ", ") << "{\"offset\": " << r.offset << ", \"bytes\": ["
                << int(r.bytes[0]);
            if (r.byteCount == 2)
                out << ", " << int(r.bytes[1]);
            out << "]}";
        }
        out << "]}";
    }
    out << (shown.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// The file as a whole could not be looked at: the same reason would stand under every entry.
bool aboutTheWholeFile(RomError error)
{
    return error == RomError::CannotOpen || error == RomError::StatusFailed ||
           error == RomError::NotRegularFile;
}

} // namespace

CommandOutcome runShow(const Request& request, std::ostream& out)
{
    std::vector<EntryPlace> places;
    if (request.names.empty()) {
        for (const PatchList list : {PatchList::Characters, PatchList::Physics}) {
            const auto entries = entriesOf(list);
            for (std::size_t i = 0; i < entries.size(); ++i)
                places.push_back({list, static_cast<int>(i), &entries[i]});
        }
    }
    for (const std::string& name : request.names) {
        const std::optional<EntryPlace> place = findEntryNamed(name);
        if (!place)
            return {kExitUsageError, unknownEntryText(name)};
        places.push_back(*place);
    }

    const std::string romPath = romPathToOpen(request.romPath);
    std::vector<ShownEntry> shown;
    CommandOutcome outcome;
    for (const EntryPlace& place : places) {
        EntryState state = readEntryState(*place.entry, romPath);
        if (aboutTheWholeFile(state.read.error))
            return {kExitFileError, state.read.message()};
        if (!state.ok() && outcome.error.empty())
            outcome = {kExitFileError, state.read.message()};
        shown.push_back({place, std::move(state)});
    }
    // Read once more for the checksums, hashed as it is read: the entries' reads above told
    // why a ROM cannot be read, with the offsets it is too short for.
    FileInPieces file(romPath);
    const std::optional<RomChecksums> sums =
        file.error().empty()
            ? checksumsOfStream([&](std::span<std::uint8_t> piece) { return file.read(piece); })
            : std::nullopt;
    if (!sums)
        return {kExitFileError,
                "cannot read " + printableName(romPath) + ": " + file.error() + "."};
    const ShownRom rom{printableName(request.romPath.value_or(kRomFileName)), *sums};
    // What the next change will do first, so that bytes an interrupted change left are not
    // taken for the ROM's own.
    const RomReport waiting = lookAtJournal(romPath);
    if (request.json)
        printJson(out, rom, journalJson(waiting, romPath), shown);
    else
        printText(out, rom, shown);
    outcome.notices = waiting.notices();
    if (waiting.journal == JournalFound::Waiting)
        outcome.notices.push_back("The bytes shown are those " + printableName(romPath) +
                                  " holds now; " + recoverCommand(romPath) +
                                  " puts the old ones back without a change.");
    return outcome;
}

} // namespace VornicEditor::Cli
