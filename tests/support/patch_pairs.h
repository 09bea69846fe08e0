// Pairs of ROM images that a patch maker meets: data inserted, moved, filled, grown, cut and
// scattered changes, on a ROM of random bytes (the worst for a patch: nothing in it repeats).
// The same pairs are sized by bench_patch_formats and by the encoder's tests. No Qt.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VornicTest
{

struct PatchPair {
    std::string name;
    std::vector<std::uint8_t> original;
    std::vector<std::uint8_t> modified;
};

// Random bytes from a seed, the same on every run and machine.
class PairRandom
{
public:
    explicit PairRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint32_t next()
    {
        m_state = m_state * 6364136223846793005u + 1442695040888963407u;
        return std::uint32_t(m_state >> 33);
    }

    std::vector<std::uint8_t> bytes(std::size_t count)
    {
        std::vector<std::uint8_t> out(count);
        for (std::uint8_t& byte : out)
            byte = std::uint8_t(next());
        return out;
    }

private:
    std::uint64_t m_state;
};

// The pairs on a ROM of romSize random bytes (at least 2 MiB, so that every change fits).
inline std::vector<PatchPair> patchPairs(std::size_t romSize)
{
    PairRandom random(20250103);
    const std::vector<std::uint8_t> rom = random.bytes(romSize);
    const auto at = [&](std::size_t offset) { return rom.begin() + std::ptrdiff_t(offset); };
    std::vector<PatchPair> pairs;

    {
        PatchPair& pair = pairs.emplace_back(PatchPair{"64 KiB inserted at 1,000,000", rom, {}});
        const std::vector<std::uint8_t> inserted = random.bytes(std::size_t{64} * 1024);
        pair.modified.assign(rom.begin(), at(1000000));
        pair.modified.insert(pair.modified.end(), inserted.begin(), inserted.end());
        pair.modified.insert(pair.modified.end(), at(1000000), rom.end());
    }
    {
        PatchPair& pair = pairs.emplace_back(PatchPair{"300,000 zero bytes at 0x8000", rom, rom});
        std::fill_n(pair.modified.begin() + 0x8000, 300000, 0);
    }
    {
        PatchPair& pair =
            pairs.emplace_back(PatchPair{"1,000 scattered runs of 1-300 bytes", rom, rom});
        for (int run = 0; run < 1000; ++run) {
            const std::size_t length = 1 + random.next() % 300;
            const std::size_t start = random.next() % (romSize - length);
            for (std::size_t i = 0; i < length; ++i)
                pair.modified[start + i] = std::uint8_t(random.next());
        }
    }
    {
        // 256 KiB taken out at 1 MiB and put back in 512 KiB further on.
        PatchPair& pair = pairs.emplace_back(PatchPair{"256 KiB moved 512 KiB on", rom, {}});
        const std::size_t from = 1 << 20, length = 256 << 10, to = from + (512 << 10);
        pair.modified.assign(rom.begin(), at(from));
        pair.modified.insert(pair.modified.end(), at(from + length), at(to + length));
        pair.modified.insert(pair.modified.end(), at(from), at(from + length));
        pair.modified.insert(pair.modified.end(), at(to + length), rom.end());
    }
    {
        // New data written twice, as a level copied into a second slot.
        PatchPair& pair = pairs.emplace_back(PatchPair{"32 KiB new, written twice", rom, rom});
        const std::vector<std::uint8_t> level = random.bytes(std::size_t{32} * 1024);
        std::copy(level.begin(), level.end(), pair.modified.begin() + 0x40000);
        std::copy(level.begin(), level.end(), pair.modified.begin() + 0x140000);
    }
    {
        PatchPair& pair = pairs.emplace_back(PatchPair{"grown by 1 MiB of 0xFF", rom, rom});
        pair.modified.resize(romSize + (1 << 20), 0xFF);
    }
    {
        PatchPair& pair = pairs.emplace_back(PatchPair{"cut by 1 MiB", rom, rom});
        pair.modified.resize(romSize - (1 << 20));
    }
    {
        PatchPair& pair = pairs.emplace_back(PatchPair{"10 bytes changed", rom, rom});
        for (std::size_t i = 0; i < 10; ++i)
            pair.modified[i * (romSize / 10) + 123] ^= 0x5A;
    }
    return pairs;
}

} // namespace VornicTest
