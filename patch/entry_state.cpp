/*
 * Reads the ROM bytes at the offsets a patch entry writes and tells what they mean for it. An
 * entry that writes only fixed bytes is treated as a switch, judged on, off or neither by which
 * branch's bytes are there; another entry gets the readings of each offset as a value.
 * readEntryState lists the offsets, reads them all in one call and judges them, and
 * entryStateLines turns its result, or the reason the read failed, into lines of text.
 */
#include "patch/entry_state.h"

#include "text/display_text.h"

#include <algorithm>
#include <span>

namespace VornicEditor
{
namespace
{

// Both branches must qualify: one write that depends on the value makes the whole entry a value
// entry. An empty branch passes.
bool writesFixedBytesOnly(const PatchEntry& entry)
{
    const auto fixed = [](const WriteTemplate& w) { return w.value == WriteValue::FixedByte; };
    return std::all_of(entry.writesWhenMet.begin(), entry.writesWhenMet.end(), fixed) &&
           std::all_of(entry.writesOtherwise.begin(), entry.writesOtherwise.end(), fixed);
}

// Finds the reading for an offset or adds one, so an offset that both branches write has a single
// reading with both bytes. The reference holds only until the next call, which may grow the
// vector.
OffsetReading& readingAt(std::vector<OffsetReading>& offsets, std::int32_t offset)
{
    const auto found =
        std::find_if(offsets.begin(), offsets.end(),
                     [offset](const OffsetReading& r) { return r.offset == offset; });
    if (found != offsets.end())
        return *found;
    offsets.push_back({offset, WriteValue::FixedByte, 1, {}, {}, {}});
    return offsets.back();
}

// Every offset the entry writes, in the order of its v = 1 branch, then the other branch's.
std::vector<OffsetReading> offsetsOf(const PatchEntry& entry, bool fixedBytes)
{
    std::vector<OffsetReading> offsets;
    if (!fixedBytes) {
        // A ByRule write is one or two bytes wide depending on the value, which is not known here,
        // so two are read.
        for (const WriteTemplate& w : entry.writesWhenMet)
            offsets.push_back(
                {w.offset, w.value, w.count == ByteCount::ByRule ? 2 : 1, {}, {}, {}});
        return offsets;
    }
    // When a branch writes an offset twice the later byte replaces the earlier, as it does when
    // the writes are made in order.
    for (const WriteTemplate& w : entry.writesWhenMet)
        readingAt(offsets, w.offset).onByte = w.fixedByte;
    for (const WriteTemplate& w : entry.writesOtherwise)
        readingAt(offsets, w.offset).offByte = w.fixedByte;
    return offsets;
}

// True when every offset the branch writes holds the byte it writes.
bool holdsBranch(const std::vector<OffsetReading>& offsets,
                 std::optional<std::uint8_t> OffsetReading::*branchByte)
{
    // A branch that writes nothing is never held; otherwise an empty one would match any ROM.
    bool writesAny = false;
    for (const OffsetReading& r : offsets) {
        // Offsets that only the other branch writes are passed over and do not count against this
        // one.
        if (const auto byte = r.*branchByte) {
            writesAny = true;
            if (r.bytes[0] != *byte)
                return false;
        }
    }
    return writesAny;
}

std::string bytesText(const OffsetReading& r)
{
    return hexBytes(std::span(r.bytes).first(static_cast<std::size_t>(r.byteCount)));
}

std::string valueLine(const OffsetReading& r)
{
    const std::string start = hexOffset(r.offset) + "  " + bytesText(r) + "  ";
    if (r.byteCount == 1)
        return start + std::to_string(r.oneByte()) + ": Apply writes " +
               std::to_string(r.oneByte()) + " as one byte";
    // The bytes alone do not tell how wide the last write was, so both readings are shown.
    const std::string readings =
        "one byte " + std::to_string(r.oneByte()) + ", two bytes " + std::to_string(r.twoBytes());
    if (r.writes == WriteValue::PatchValuePlusOne)
        return start + readings + ": the value + 1";
    if (r.countWrittenBack() == 2)
        return start + readings + ": Apply writes " + std::to_string(r.twoBytes()) +
               " as two bytes";
    return start + readings + ": Apply writes " + std::to_string(r.oneByte()) + " as one byte";
}

std::string switchLine(const OffsetReading& r, SwitchState state)
{
    std::string text = hexOffset(r.offset) + "  " + bytesText(r);
    if (state != SwitchState::Neither)
        return text;
    // The expected bytes are listed only when the state is neither, to show which offset is out of
    // line. An offset written by one branch has just that one.
    std::vector<std::string> expected;
    if (r.onByte)
        expected.push_back("on: " + hexByte(*r.onByte));
    if (r.offByte)
        expected.push_back("off: " + hexByte(*r.offByte));
    if (!expected.empty()) {
        text += "  (" + expected[0];
        for (std::size_t i = 1; i < expected.size(); ++i)
            text += ", " + expected[i];
        text += ")";
    }
    return text;
}

} // namespace

std::string_view switchStateName(SwitchState state)
{
    switch (state) {
    case SwitchState::On:
        return "on";
    case SwitchState::Off:
        return "off";
    case SwitchState::Neither:
        break;
    }
    return "neither";
}

EntryState readEntryState(const PatchEntry& entry, const std::string& romPath, FileIo* io,
                          RomView view)
{
    const bool fixedBytes = writesFixedBytesOnly(entry);
    EntryState result;
    result.offsets = offsetsOf(entry, fixedBytes);

    // The ranges keep the order of the offsets, as the copy below pairs them by index.
    std::vector<RomRange> ranges;
    ranges.reserve(result.offsets.size());
    for (const OffsetReading& r : result.offsets)
        ranges.push_back({r.offset, r.byteCount});
    result.read = readRom(ranges, romPath, io, view);
    if (!result.ok()) {
        // Without their bytes the readings would show made-up values, so a failed read leaves
        // none.
        result.offsets.clear();
        return result;
    }
    for (std::size_t i = 0; i < ranges.size(); ++i)
        std::copy_n(result.read.bytes[i].begin(), 2, result.offsets[i].bytes.begin());

    // On is tried first and wins if the ROM holds both branches. For a value entry state stays
    // unset, which is how entryStateLines picks the form of its lines.
    if (fixedBytes) {
        if (holdsBranch(result.offsets, &OffsetReading::onByte))
            result.state = SwitchState::On;
        else if (holdsBranch(result.offsets, &OffsetReading::offByte))
            result.state = SwitchState::Off;
        else
            result.state = SwitchState::Neither;
    }
    return result;
}

std::vector<std::string> entryStateLines(const EntryState& state)
{
    std::vector<std::string> lines;
    if (!state.ok()) {
        const std::string message = state.read.message();
        // Splits the message at its line breaks; one without any comes out as a single line.
        std::size_t start = 0;
        for (std::size_t end; (end = message.find('\n', start)) != std::string::npos;
             start = end + 1)
            lines.push_back(message.substr(start, end - start));
        lines.push_back(message.substr(start));
        return lines;
    }
    for (const OffsetReading& r : state.offsets)
        lines.push_back(state.state ? switchLine(r, *state.state) : valueLine(r));
    return lines;
}

} // namespace VornicEditor
