// IPS records as bytes, for tests that build patches by hand: a plain record and a run of one
// byte, with the big-endian numbers they are made of.
#pragma once

#include <QByteArray>

namespace VornicTest
{

inline QByteArray bigEndian(quint32 value, int byteCount)
{
    QByteArray bytes;
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
        bytes += char(value >> shift & 0xFF);
    return bytes;
}

inline QByteArray literal(quint32 offset, const QByteArray& bytes)
{
    return bigEndian(offset, 3) + bigEndian(quint32(bytes.size()), 2) + bytes;
}

inline QByteArray run(quint32 offset, quint32 length, char byte)
{
    return bigEndian(offset, 3) + bigEndian(0, 2) + bigEndian(length, 2) + byte;
}

} // namespace VornicTest
