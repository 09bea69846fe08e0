/*
 * Turns ROM writes into an IPS patch in two passes. The first checks each write in order and
 * builds its record, moving a record off the one forbidden offset and keeping track of the byte in
 * front of it. The second runs when no write was refused and lays the records out as bytes between
 * header and footer.
 */
#include "formats/ips_encoder.h"

#include <string_view>

namespace VornicEditor
{
namespace
{

constexpr std::string_view kHeader = "PATCH";
constexpr std::string_view kFooter = "EOF";

void append(std::vector<std::uint8_t>& bytes, std::string_view text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

void appendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int byteCount)
{
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Starts from a fresh result, so records built before the bad write are not returned with the
// error.
IpsEncoding failed(IpsError error, std::size_t index, std::int32_t offset)
{
    IpsEncoding encoding;
    encoding.error = error;
    encoding.failedWrite = index;
    encoding.failedOffset = offset;
    return encoding;
}

} // namespace

IpsEncoding encodeIps(std::span<const RomWrite> writes,
                      std::optional<std::uint8_t> romByteBeforeEof)
{
    IpsEncoding encoding;
    // The byte at 0x454F45 as the records so far leave it.
    std::optional<std::uint8_t> byteBeforeEof = romByteBeforeEof;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const RomWrite& write = writes[i];
        if (write.byteCount < 1 || write.byteCount > 4)
            return failed(IpsError::BadByteCount, i, write.offset);
        if (write.offset < 0)
            return failed(IpsError::NegativeOffset, i, write.offset);
        if (write.offset >= kIpsOffsetLimit)
            return failed(IpsError::OffsetTooLarge, i, write.offset);

        const auto value = bytesOf(write);
        IpsRecord record{write.offset, {value.begin(), value.begin() + write.byteCount}};
        // Two bytes meant for 0x454F46 become three at 0x454F45, and the size field then says 3.
        if (record.offset == kIpsEofOffset) {
            if (!byteBeforeEof)
                return failed(IpsError::NeedsByteBeforeEof, i, write.offset);
            record.offset = kIpsByteBeforeEofOffset;
            record.data.insert(record.data.begin(), *byteBeforeEof);
        }
        // A two-byte record at 0x454F44 ends at 0x454F46, so it covers 0x454F45 with data[1], and
        // a later shifted record must carry that byte instead of the ROM's.
        const std::int64_t end = std::int64_t{record.offset} + std::int64_t(record.data.size());
        if (record.offset <= kIpsByteBeforeEofOffset && kIpsByteBeforeEofOffset < end)
            byteBeforeEof =
                record.data[static_cast<std::size_t>(kIpsByteBeforeEofOffset - record.offset)];
        encoding.records.push_back(std::move(record));
    }

    append(encoding.bytes, kHeader);
    for (const IpsRecord& record : encoding.records) {
        appendBigEndian(encoding.bytes, static_cast<std::uint32_t>(record.offset), 3);
        // The data is 1 to 5 bytes long here, so the size cannot come out as 0.
        appendBigEndian(encoding.bytes, static_cast<std::uint32_t>(record.data.size()), 2);
        encoding.bytes.insert(encoding.bytes.end(), record.data.begin(), record.data.end());
    }
    append(encoding.bytes, kFooter);
    return encoding;
}

} // namespace VornicEditor
