/*
 * Turns runs of bytes into IPS records in one growing buffer. write splits its input into repeated
 * and literal stretches, pieces cuts those to the record size and handles the offsets that need
 * care, and record lays out the bytes. The constructor puts the header in, so the order is
 * construction, the write calls, then finish once. An error leaves the records already appended in
 * the buffer.
 */
#include "formats/ips_writer.h"

#include "formats/ips_encoder.h"

#include <algorithm>
#include <string_view>

namespace VornicEditor
{
namespace
{

constexpr std::string_view kHeader = "PATCH";
constexpr std::string_view kFooter = "EOF";
constexpr std::size_t kLargestRecord = 0xFFFF;
constexpr std::size_t kRecordHeader = 5; // offset and size
constexpr std::size_t kRunRecord = 8;    // offset, a size of 0, the length and the byte

// What a run of one repeated byte must be longer than to be worth a run-length record: one of
// a whole span replaces a record, one at either end of it adds a record, and one inside it
// splits a record in two.
constexpr std::size_t kRunWorthAlone = kRunRecord - kRecordHeader;
// Nine equal bytes at an end save one byte against the 8 of a run record; eight would only break
// even.
constexpr std::size_t kRunWorthAtAnEnd = kRunRecord;
// The literal bytes after the run need a header of their own, so the price is 8 + 5 = 13 and a run
// pays from 14 bytes on.
constexpr std::size_t kRunWorthInside = kRunRecord + kRecordHeader;

} // namespace

IpsWriter::IpsWriter() : m_bytes(kHeader.begin(), kHeader.end()) {}

IpsWriteError IpsWriter::write(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                               std::optional<std::uint8_t> byteBefore)
{
    // Bytes from literalStart up to at are scanned but not yet written. A run too short to pay
    // stays among them and goes out with the next literal stretch.
    std::size_t literalStart = 0;
    std::size_t at = 0;
    const auto before = [&](std::size_t index) {
        return index == 0 ? byteBefore : std::optional<std::uint8_t>(bytes[index - 1]);
    };
    while (at < bytes.size()) {
        std::size_t runEnd = at + 1;
        while (runEnd < bytes.size() && bytes[runEnd] == bytes[at])
            ++runEnd;
        const bool atStart = at == literalStart;
        const bool atEnd = runEnd == bytes.size();
        const std::size_t worth = atStart && atEnd   ? kRunWorthAlone
                                  : atStart || atEnd ? kRunWorthAtAnEnd
                                                     : kRunWorthInside;
        if (runEnd - at > worth) {
            // The waiting literal bytes go out before the run, which keeps the records in rising
            // order. When there are none, pieces writes nothing.
            if (const IpsWriteError error =
                    pieces(offset + literalStart, bytes.subspan(literalStart, at - literalStart),
                           before(literalStart), false);
                error != IpsWriteError::None)
                return error;
            if (const IpsWriteError error =
                    pieces(offset + at, bytes.subspan(at, runEnd - at), before(at), true);
                error != IpsWriteError::None)
                return error;
            literalStart = runEnd;
        }
        at = runEnd;
    }
    return pieces(offset + literalStart, bytes.subspan(literalStart), before(literalStart), false);
}

std::vector<std::uint8_t> IpsWriter::finish(std::optional<std::uint32_t> truncatedSize)
{
    m_bytes.insert(m_bytes.end(), kFooter.begin(), kFooter.end());
    if (truncatedSize)
        appendBigEndian(*truncatedSize, 3);
    // The buffer is moved out, so nothing can be written or finished after this; the counts stay
    // readable.
    return std::move(m_bytes);
}

// The bytes as records of at most kLargestRecord bytes each.
IpsWriteError IpsWriter::pieces(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                                std::optional<std::uint8_t> byteBefore, bool repeated)
{
    while (!bytes.empty()) {
        // Only a record's start is limited: one starting at 0xFFFFFF may carry bytes beyond the
        // limit.
        if (offset >= std::uint64_t(kIpsOffsetLimit)) {
            m_failedOffset = offset;
            return IpsWriteError::OffsetTooLarge;
        }
        // A split can land here in the middle of a run: a full record from 0x444F47 covers 65,535
        // bytes and ends at 0x454F45. That is why byteBefore follows the last byte written.
        if (offset == std::uint64_t(kIpsEofOffset)) {
            if (!byteBefore) {
                m_failedOffset = offset;
                return IpsWriteError::NeedsByteBeforeEof;
            }
            // Carried bytes go on in the early record; a run goes on after its first byte.
            const std::size_t size = repeated ? 1 : std::min(bytes.size(), kLargestRecord - 1);
            std::vector<std::uint8_t> early{*byteBefore};
            early.insert(early.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
            record(kIpsByteBeforeEofOffset, early, false);
            byteBefore = bytes[size - 1];
            offset += size;
            bytes = bytes.subspan(size);
            continue;
        }
        const std::size_t size = std::min(bytes.size(), kLargestRecord);
        record(offset, bytes.first(size), repeated);
        byteBefore = bytes[size - 1];
        offset += size;
        bytes = bytes.subspan(size);
    }
    return IpsWriteError::None;
}

void IpsWriter::record(std::uint64_t offset, std::span<const std::uint8_t> bytes, bool repeated)
{
    appendBigEndian(offset, 3);
    if (repeated) {
        // A size of 0 is what marks a run-length record, so bytes must never be empty here: an
        // empty literal record would read as a run.
        appendBigEndian(0, 2);
        appendBigEndian(bytes.size(), 2);
        m_bytes.push_back(bytes[0]);
        ++m_runCount;
    } else {
        appendBigEndian(bytes.size(), 2);
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    ++m_recordCount;
}

void IpsWriter::appendBigEndian(std::uint64_t value, int byteCount)
{
    // The highest byte goes first: 0x012345 in three bytes is shifted by 16, 8 and 0, giving 01 23
    // 45. Bits above byteCount bytes are dropped, so callers keep values in range.
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
        m_bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace VornicEditor
