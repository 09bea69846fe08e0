// Bytes as the formats take them (std::vector) and as Qt Test compares and prints them
// (QByteArray), and the little-endian numbers BPS patches end with.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <span>
#include <vector>

namespace VornicTest
{

inline QByteArray toQt(std::span<const std::uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

inline std::vector<std::uint8_t> toBytes(const QByteArray& bytes)
{
    return {bytes.begin(), bytes.end()};
}

inline QByteArray littleEndian(quint32 value)
{
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char(value >> shift & 0xFF);
    return bytes;
}

} // namespace VornicTest
