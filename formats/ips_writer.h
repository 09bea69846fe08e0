// The records of an IPS patch (ips_encoder.h tells the format) from runs of bytes to write, as
// few bytes as IPS allows: each run as records of up to 65,535 bytes, and a run of one repeated
// byte as a run-length record wherever that is shorter than carrying it. `diff` and the
// encoder of a change's writes (the undo patch, `ips -o`) both write their records here.
//
// A record that would start at 0x454F46 starts one byte earlier, carrying the byte there as
// the patched ROM holds it: the one before it in the same run, else the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace VornicEditor
{

enum class IpsWriteError {
    None,
    OffsetTooLarge,     // a record would start at 0x1000000 or beyond
    NeedsByteBeforeEof, // a run starts at 0x454F46 and the byte at 0x454F45 was not given
};

class IpsWriter
{
public:
    IpsWriter(); // the patch begins with "PATCH"

    // The bytes from offset on. Runs come in rising order, none overlapping an earlier one;
    // byteBefore is the patched ROM's byte at offset - 1, needed only at 0x454F46. On an error
    // the patch is unusable; failedOffset() tells where the record was needed.
    IpsWriteError write(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                        std::optional<std::uint8_t> byteBefore = std::nullopt);

    std::uint64_t failedOffset() const { return m_failedOffset; }
    std::size_t recordCount() const { return m_recordCount; }
    std::size_t runCount() const { return m_runCount; } // of them, run-length records

    // The whole patch file, ending with "EOF" and, where given, the size that the patched ROM
    // is cut to, in three bytes.
    std::vector<std::uint8_t> finish(std::optional<std::uint32_t> truncatedSize = std::nullopt);

private:
    IpsWriteError pieces(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                         std::optional<std::uint8_t> byteBefore, bool repeated);
    void record(std::uint64_t offset, std::span<const std::uint8_t> bytes, bool repeated);
    void appendBigEndian(std::uint64_t value, int byteCount);

    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_failedOffset = 0;
    std::size_t m_recordCount = 0;
    std::size_t m_runCount = 0;
};

} // namespace VornicEditor
