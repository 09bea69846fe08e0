// What the BPS tests share: the CRC32 worked out apart from the program's, and bytes that
// show a misplaced copy.
#pragma once

#include <QByteArray>
#include <QString>

namespace VornicTest
{

// CRC-32 as BPS and zlib define it, bit by bit, so that the checks do not rest on the
// library the program uses.
inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// Bytes that differ from their neighbours, so that a SourceRead from the wrong place, or a
// changed byte carried as unchanged, shows in the result.
inline QByteArray varied(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = char(state >> 16);
    }
    return bytes;
}

// A number as BPS writes it: seven bits a byte, low bits first, the last byte with its top
// bit set, each byte but the last standing for one more than its bits.
inline QByteArray bpsNumber(quint64 value)
{
    QByteArray bytes;
    while (true) {
        const char low = char(value & 0x7F);
        value >>= 7;
        if (value == 0)
            return bytes + char(0x80 | low);
        bytes += low;
        --value;
    }
}

// The CRC32 as the program prints it: eight hex digits in capitals.
inline QString crcText(const QByteArray& bytes)
{
    return QString("%1").arg(crc32(bytes), 8, 16, QChar('0')).toUpper();
}

// bytes with those at at replaced by with.
inline QByteArray changedAt(QByteArray bytes, qsizetype at, const QByteArray& with)
{
    return bytes.replace(at, with.size(), with);
}

} // namespace VornicTest
