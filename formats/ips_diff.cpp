#include "formats/ips_diff.h"

#include "formats/byte_runs.h"

#include <algorithm>
#include <optional>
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
constexpr std::size_t kRunWorthAtAnEnd = kRunRecord;
constexpr std::size_t kRunWorthInside = kRunRecord + kRecordHeader;

class IpsWriter
{
public:
    IpsWriter(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified)
        : m_original(original), m_modified(modified)
    {
        m_diff.originalSize = original.size();
        m_diff.modifiedSize = modified.size();
        m_diff.bytes.assign(kHeader.begin(), kHeader.end());
    }

    bool literal(std::size_t offset, std::size_t length) { return pieces(offset, length, false); }
    bool run(std::size_t offset, std::size_t length) { return pieces(offset, length, true); }

    IpsDiff finish()
    {
        m_diff.bytes.insert(m_diff.bytes.end(), kFooter.begin(), kFooter.end());
        if (m_modified.size() < m_original.size())
            appendBigEndian(m_modified.size(), 3);
        return std::move(m_diff);
    }

    IpsDiff refuse(IpsDiffError error, std::uint64_t offset = 0)
    {
        m_diff.error = error;
        m_diff.failedOffset = offset;
        m_diff.bytes.clear();
        return std::move(m_diff);
    }

    std::size_t refusedAt() const { return m_refusedAt.value_or(0); }

private:
    // The bytes from offset on as records of at most kLargestRecord bytes each.
    bool pieces(std::size_t offset, std::size_t length, bool repeated)
    {
        while (length > 0) {
            if (offset >= std::size_t(kIpsOffsetLimit)) {
                // Past the original's end, every byte of the modified image is a change.
                const std::size_t common = std::min(m_original.size(), m_modified.size());
                m_refusedAt = offset < common
                                  ? firstDifference(m_original, m_modified, offset, common)
                                  : offset;
                return false;
            }
            if (offset == std::size_t(kIpsEofOffset)) {
                record(kIpsByteBeforeEofOffset, 2, false);
                offset += 1;
                length -= 1;
                continue;
            }
            const std::size_t size = std::min(length, kLargestRecord);
            record(offset, size, repeated);
            offset += size;
            length -= size;
        }
        return true;
    }

    void record(std::size_t offset, std::size_t size, bool repeated)
    {
        appendBigEndian(offset, 3);
        if (repeated) {
            appendBigEndian(0, 2);
            appendBigEndian(size, 2);
            m_diff.bytes.push_back(m_modified[offset]);
            ++m_diff.runCount;
        } else {
            appendBigEndian(size, 2);
            const auto start = m_modified.begin() + std::ptrdiff_t(offset);
            m_diff.bytes.insert(m_diff.bytes.end(), start, start + std::ptrdiff_t(size));
        }
        ++m_diff.recordCount;
    }

    void appendBigEndian(std::size_t value, int byteCount)
    {
        for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
            m_diff.bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }

    std::span<const std::uint8_t> m_original;
    std::span<const std::uint8_t> m_modified;
    IpsDiff m_diff;
    std::optional<std::size_t> m_refusedAt;
};

// The changed bytes from start to end as literal and run-length records, whichever is
// shorter for each run of one repeated byte.
bool writeSpan(IpsWriter& writer, std::span<const std::uint8_t> modified, std::size_t start,
               std::size_t end)
{
    std::size_t literalStart = start;
    std::size_t at = start;
    while (at < end) {
        std::size_t runEnd = at + 1;
        while (runEnd < end && modified[runEnd] == modified[at])
            ++runEnd;
        const bool atStart = at == literalStart;
        const bool atEnd = runEnd == end;
        const std::size_t worth = atStart && atEnd   ? kRunWorthAlone
                                  : atStart || atEnd ? kRunWorthAtAnEnd
                                                     : kRunWorthInside;
        if (runEnd - at > worth) {
            if (!writer.literal(literalStart, at - literalStart) || !writer.run(at, runEnd - at))
                return false;
            literalStart = runEnd;
        }
        at = runEnd;
    }
    return writer.literal(literalStart, end - literalStart);
}

} // namespace

IpsDiff diffAsIps(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified)
{
    IpsWriter writer(original, modified);
    if (modified.size() < original.size() && modified.size() >= std::size_t(kIpsOffsetLimit))
        return writer.refuse(IpsDiffError::SizeTooLarge);

    const std::size_t end = std::min(original.size(), modified.size());
    std::size_t start = firstDifference(original, modified, 0, end);
    while (start < end) {
        // Changes fewer unchanged bytes apart than a record's header share a record.
        std::size_t stop = firstSameByte(original, modified, start, end);
        while (stop < end) {
            const std::size_t next = firstDifference(original, modified, stop, end);
            if (next == end || next - stop >= kRecordHeader)
                break;
            stop = firstSameByte(original, modified, next, end);
        }
        if (!writeSpan(writer, modified, start, stop))
            return writer.refuse(IpsDiffError::OffsetTooLarge, writer.refusedAt());
        start = firstDifference(original, modified, stop, end);
    }
    if (modified.size() > end && !writeSpan(writer, modified, end, modified.size()))
        return writer.refuse(IpsDiffError::OffsetTooLarge, writer.refusedAt());
    return writer.finish();
}

} // namespace VornicEditor
