// An IPS reader of the tests' own, written apart from vornic-patch's, so that what the tests
// check is the format as patching programs read it, runs of one byte included, rather than
// the program's own idea of it.
#pragma once

#include <QByteArray>

#include <optional>

namespace VornicTest
{

// What a record that reaches past the ROM's end does, and the three bytes of a size after
// "EOF": patching programs that change sizes grow the ROM to take the record and cut it to the
// size last; an in-place change refuses both.
enum class PastTheEnd { Grow, Refuse };

// rom with the patch applied; nullopt when the patch is cut short, goes on after its "EOF",
// holds an empty run or, with Refuse, a record beyond the ROM's end or a size to cut to.
inline std::optional<QByteArray> applyIps(QByteArray rom, const QByteArray& ips,
                                          PastTheEnd pastTheEnd = PastTheEnd::Refuse)
{
    if (!ips.startsWith("PATCH"))
        return std::nullopt;
    qsizetype at = 5;
    const auto number = [&](int byteCount) {
        qsizetype value = 0;
        for (int i = 0; i < byteCount; ++i)
            value = value << 8 | static_cast<unsigned char>(ips[at++]);
        return value;
    };
    while (at + 3 <= ips.size()) {
        if (ips.mid(at, 3) == "EOF") {
            at += 3;
            if (at == ips.size())
                return rom;
            if (pastTheEnd == PastTheEnd::Refuse || at + 3 != ips.size())
                return std::nullopt;
            const qsizetype size = number(3);
            if (size < rom.size())
                rom.truncate(size);
            else
                rom.append(QByteArray(size - rom.size(), '\0'));
            return rom;
        }
        if (at + 5 > ips.size())
            return std::nullopt;
        const qsizetype offset = number(3);
        qsizetype size = number(2);
        QByteArray data;
        if (size == 0) {
            if (at + 3 > ips.size())
                return std::nullopt;
            size = number(2);
            data = QByteArray(size, ips[at++]);
        } else {
            if (at + size > ips.size())
                return std::nullopt;
            data = ips.mid(at, size);
            at += size;
        }
        if (size == 0)
            return std::nullopt;
        if (offset + size > rom.size()) {
            if (pastTheEnd == PastTheEnd::Refuse)
                return std::nullopt;
            rom.append(QByteArray(offset + size - rom.size(), '\0'));
        }
        rom.replace(offset, size, data);
    }
    return std::nullopt;
}

} // namespace VornicTest
