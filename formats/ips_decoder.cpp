/*
 * Walks an IPS patch one record at a time and refuses it at the first malformed place.
 * IpsRecordReader holds the position and the error, and readRecords drives it to its end while
 * summing up what the records declare. decodeIps also keeps where each record starts, while
 * summarizeIps keeps nothing. The error and the truncated size are final only once next has
 * returned false.
 */
#include "formats/ips_decoder.h"

#include "rom/image_buffer.h"

#include <algorithm>
#include <string_view>

namespace VornicEditor
{
namespace
{

constexpr std::string_view kHeader = "PATCH";
constexpr std::string_view kFooter = "EOF";
constexpr std::size_t kTruncationSize = 3;

bool holdsAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text)
{
    return at + text.size() <= bytes.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + std::ptrdiff_t(at));
}

// The caller checks that count bytes are there. The bytes 01 02 00 give 0x010200, which is 66,048.
std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[at + std::size_t(i)];
    return value;
}

} // namespace

bool isIpsPatch(std::span<const std::uint8_t> bytes)
{
    return holdsAt(bytes, 0, kHeader);
}

IpsRecordReader::IpsRecordReader(std::span<const std::uint8_t> patch) : m_patch(patch)
{
    if (patch.size() < kHeader.size()) {
        // Patch's own length bounds the comparison, so "PAT" and an empty file both count as a
        // truncated header.
        const bool startOfHeader = std::equal(patch.begin(), patch.end(), kHeader.begin());
        refuse(startOfHeader ? IpsReadError::TruncatedHeader : IpsReadError::NotIps, 0);
    } else if (!holdsAt(patch, 0, kHeader)) {
        refuse(IpsReadError::NotIps, 0);
    }
    // Set after a refusal too, when it may lie past the patch's end: next must test m_done before
    // it subtracts m_at from the size.
    m_at = kHeader.size();
}

// Ends the reading for good; the false it returns is next's own result.
bool IpsRecordReader::refuse(IpsReadError error, std::size_t at)
{
    m_error = error;
    m_errorAt = at;
    m_done = true;
    return false;
}

bool IpsRecordReader::next(IpsPatchRecord& record)
{
    if (m_done)
        return false;
    const std::size_t at = m_at;
    const std::size_t left = m_patch.size() - at;
    // Looked for before a record is read, so the bytes 45 4F 46 at a record's start end the patch
    // and are never taken as an offset.
    if (holdsAt(m_patch, at, kFooter)) {
        const std::size_t after = left - kFooter.size();
        if (after == kTruncationSize)
            m_truncatedSize = bigEndian(m_patch, at + kFooter.size(), 3);
        else if (after != 0)
            return refuse(IpsReadError::BytesAfterEof, at + kFooter.size());
        m_done = true;
        return false;
    }
    // Nothing left, or the start of "EOF" and then the end: the end mark is missing.
    if (left < kFooter.size() &&
        std::equal(m_patch.begin() + std::ptrdiff_t(at), m_patch.end(), kFooter.begin()))
        return refuse(IpsReadError::MissingEof, at);
    if (left < 5)
        return refuse(IpsReadError::TruncatedRecord, at);

    const std::size_t size = bigEndian(m_patch, at + 3, 2);
    if (size == 0) {
        if (left < 8)
            return refuse(IpsReadError::TruncatedRecord, at);
        if (bigEndian(m_patch, at + 5, 2) == 0)
            return refuse(IpsReadError::EmptyRun, at);
        m_at = at + 8;
    } else {
        if (left < 5 + size)
            return refuse(IpsReadError::TruncatedRecord, at);
        // Moved only once the whole record is known to fit, which keeps m_at within the patch.
        // readIpsRecordAt checks no bounds itself and relies on the tests above.
        m_at = at + 5 + size;
    }
    readIpsRecordAt(m_patch, at, record);
    return true;
}

namespace
{

// Every record of patch read and summed up, each handed to keep as it comes.
template <typename Keep> IpsSummary readRecords(std::span<const std::uint8_t> patch, Keep&& keep)
{
    IpsSummary summary;
    IpsRecordReader reader(patch);
    IpsPatchRecord record;
    while (reader.next(record)) {
        // The first record sets the lowest offset outright, as the initial 0 would otherwise win
        // every comparison.
        summary.first = summary.records == 0 ? record.offset
                                             : std::min<std::int64_t>(summary.first, record.offset);
        summary.end = std::max(summary.end, record.end());
        ++summary.records;
        summary.runs += record.run ? 1 : 0;
        summary.bytes += record.length;
        keep(record);
    }
    summary.error = reader.error();
    summary.errorAt = reader.errorAt();
    summary.truncatedSize = reader.truncatedSize();
    return summary;
}

} // namespace

IpsDecoding decodeIps(std::span<const std::uint8_t> patch)
{
    IpsDecoding decoding;
    // Room for as many records as the patch could hold, each at least 6 bytes: pages of it
    // that no record reaches are never touched, and so take no memory.
    std::vector<std::size_t> starts;
    // The smallest record is a 5-byte header and one byte; a run takes 8. The vector therefore
    // never grows while records are read, and the memory asked about below stays the one in use.
    starts.reserve(patch.size() / 6);
    askForHugePages(starts.data(), starts.capacity() * sizeof(std::size_t));
    decoding.summary = readRecords(
        patch, [&](const IpsPatchRecord& record) { starts.push_back(record.patchOffset); });
    decoding.error = decoding.summary.error;
    decoding.errorAt = decoding.summary.errorAt;
    // A refused patch leaves here with no records and no truncated size, though its summary still
    // counts the records before the error.
    if (!decoding.ok())
        return decoding;
    decoding.truncatedSize = decoding.summary.truncatedSize;
    decoding.records = IpsRecords(patch, std::move(starts));
    return decoding;
}

IpsSummary summarizeIps(std::span<const std::uint8_t> patch)
{
    return readRecords(patch, [](const IpsPatchRecord&) {});
}

IpsRunBytes::IpsRunBytes(const IpsRecords& records)
{
    // Only the longest run of each byte value matters: runs of 16 and 300 bytes of 0xFF share one
    // stretch of 300, and the shorter takes its first 16.
    std::array<std::size_t, 256> longest{};
    for (const IpsPatchRecord& record : records) {
        if (record.run)
            longest[record.runByte] = std::max(longest[record.runByte], record.length);
    }
    for (std::size_t value = 0; value < m_runs.size(); ++value)
        m_runs[value].assign(longest[value], static_cast<std::uint8_t>(value));
}

} // namespace VornicEditor
