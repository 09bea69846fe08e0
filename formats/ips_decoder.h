// Reading an IPS patch file: "PATCH", then records, then "EOF", and after it nothing or the
// three bytes of the size the patched ROM is cut to. A record is a 3-byte big-endian offset and
// a 2-byte big-endian size followed by that many bytes, or, with a size of 0, a 2-byte run
// length and the one byte repeated. decodeIps checks the whole file before it hands back a
// single record, so a patch that is cut short or malformed is refused before anything is
// written. Where the records land is for the caller to check against the ROM.
//
// A run is never expanded while the patch is read: an 8-byte record can declare 65,535 bytes,
// so that a patch of a megabyte could otherwise ask for gigabytes. The records point into the
// patch, which must outlive them; IpsRunBytes gives a run's bytes when they are needed. A
// decoding keeps no more of a record than where it starts in the patch, and reads the rest
// from there when the record is asked for: a patch of a million records is held in eight
// megabytes beside its own bytes, not in a block per record.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace VornicEditor
{

enum class IpsReadError {
    None,
    NotIps,          // the file does not begin with "PATCH"
    TruncatedHeader, // the file ends inside "PATCH"
    TruncatedRecord, // a record's header or bytes run past the end of the file
    EmptyRun,        // a run of one repeated byte with a length of 0
    MissingEof,      // the records end with the file, and no "EOF" follows them
    BytesAfterEof,   // "EOF" is followed by bytes other than the three of a size
};

struct IpsPatchRecord {
    std::size_t patchOffset = 0;         // where the record starts in the patch file
    std::int32_t offset = 0;             // where its bytes go in the ROM
    std::size_t length = 0;              // how many bytes it writes
    bool run = false;                    // a run of one repeated byte
    std::uint8_t runByte = 0;            // the byte a run repeats
    std::span<const std::uint8_t> bytes; // a plain record's bytes, in the patch; empty for a run

    // One past the last offset it writes.
    std::int64_t end() const { return std::int64_t{offset} + std::int64_t(length); }
};

// The record that starts at at in patch, which was checked that far: a 3-byte offset, a 2-byte
// size, and that many bytes or, for a size of 0, a 2-byte run length and the byte. Made in
// place, field by field: a record built apart and copied in costs more than its reading.
inline void readIpsRecordAt(std::span<const std::uint8_t> patch, std::size_t at,
                            IpsPatchRecord& record)
{
    const std::uint8_t* const header = patch.data() + at;
    record.patchOffset = at;
    record.offset = static_cast<std::int32_t>(header[0] << 16 | header[1] << 8 | header[2]);
    const std::size_t size = std::size_t(header[3]) << 8 | header[4];
    record.run = size == 0;
    if (record.run) {
        record.length = std::size_t(header[5]) << 8 | header[6];
        record.runByte = header[7];
        record.bytes = {};
    } else {
        record.length = size;
        record.runByte = 0;
        record.bytes = patch.subspan(at + 5, size);
    }
}

// Whether bytes begin with "PATCH", as every IPS patch does.
bool isIpsPatch(std::span<const std::uint8_t> bytes);

// Reads a patch record by record, checking each as it comes and keeping none, so that what a
// patch declares can be told in no more memory than the patch itself.
class IpsRecordReader
{
public:
    explicit IpsRecordReader(std::span<const std::uint8_t> patch);

    // The next record into record. False at the end of the records, or where the patch is
    // refused, which error() then tells.
    bool next(IpsPatchRecord& record);

    IpsReadError error() const { return m_error; }
    std::size_t errorAt() const { return m_errorAt; } // offset in the patch the error belongs to
    // After the last record: the size the patched ROM is cut to, when the patch gives one.
    std::optional<std::uint32_t> truncatedSize() const { return m_truncatedSize; }

private:
    bool refuse(IpsReadError error, std::size_t at);

    std::span<const std::uint8_t> m_patch;
    std::size_t m_at = 0;
    bool m_done = false;
    IpsReadError m_error = IpsReadError::None;
    std::size_t m_errorAt = 0;
    std::optional<std::uint32_t> m_truncatedSize;
};

// The records of a patch that was read and checked, each kept as where it starts in the patch
// and handed out as an IpsPatchRecord read from there. A view of the patch, which must
// outlive it.
class IpsRecords final
{
public:
    IpsRecords() = default;
    IpsRecords(std::span<const std::uint8_t> patch, std::vector<std::size_t> starts)
        : patch_(patch), starts_(std::move(starts))
    {
    }

    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    IpsPatchRecord operator[](std::size_t index) const
    {
        IpsPatchRecord record;
        readIpsRecordAt(patch_, starts_[index], record);
        return record;
    }

    class Iterator final
    {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = IpsPatchRecord;
        Iterator() = default;
        Iterator(const IpsRecords* records, std::size_t index) : records_(records), index_(index) {}
        IpsPatchRecord operator*() const { return (*records_)[index_]; }
        Iterator& operator++()
        {
            ++index_;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        const IpsRecords* records_ = nullptr;
        std::size_t index_ = 0;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, starts_.size()}; }

private:
    std::span<const std::uint8_t> patch_;
    std::vector<std::size_t> starts_; // where each record starts in patch_
};

// What a patch's records declare, read record by record and none kept: what info shows, and
// what apply weighs before it makes a single record.
struct IpsSummary {
    IpsReadError error = IpsReadError::None;
    std::size_t errorAt = 0;
    std::uint64_t records = 0;
    std::uint64_t runs = 0;
    std::uint64_t bytes = 0; // written by all records together, overlaps counted each time
    std::int64_t first = 0;  // the lowest offset a record writes
    std::int64_t end = 0;    // one past the highest; 0 when no record writes anything
    std::optional<std::uint32_t> truncatedSize;

    bool ok() const { return error == IpsReadError::None; }
    // The size a ROM of romSize has once patched: grown to take every record, then cut.
    std::int64_t patchedSize(std::int64_t romSize) const
    {
        return truncatedSize ? std::int64_t{*truncatedSize} : std::max(romSize, end);
    }
};

struct IpsDecoding {
    IpsReadError error = IpsReadError::None;
    std::size_t errorAt = 0;                    // offset in the patch file the error belongs to
    IpsRecords records;                         // empty when the patch was refused
    std::optional<std::uint32_t> truncatedSize; // the size the patched ROM is cut to, if given
    IpsSummary summary; // what the records declare, as summarizeIps tells it, from one reading

    bool ok() const { return error == IpsReadError::None; }
};

IpsDecoding decodeIps(std::span<const std::uint8_t> patch);

IpsSummary summarizeIps(std::span<const std::uint8_t> patch);

// The bytes each record of a decoding writes: a plain record's own, and for a run a stretch of
// its byte that every run of that byte shares, so that runs take at most 256 times 65,535
// bytes however many there are. Must outlive the spans it hands out.
class IpsRunBytes
{
public:
    IpsRunBytes() = default; // for records of which none is a run
    explicit IpsRunBytes(const IpsRecords& records);

    std::span<const std::uint8_t> of(const IpsPatchRecord& record) const
    {
        return record.run ? std::span(m_runs[record.runByte]).first(record.length) : record.bytes;
    }

private:
    std::array<std::vector<std::uint8_t>, 256> m_runs;
};

} // namespace VornicEditor
