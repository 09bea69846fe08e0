// Where else a run of bytes occurs, for the BPS encoder's copies: the suffix array of one
// buffer (every place in it, sorted by the bytes that follow), built by libdivsufsort. Places
// whose following bytes agree longest with a pattern lie next to where the pattern sorts in
// that order, so a search is a binary search and a look at a few neighbours on either side.
//
// It costs four bytes a byte of the buffer, and the buffer must stay as it is while the index
// is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace VornicEditor
{

class SuffixIndex
{
public:
    // The largest buffer libdivsufsort's 32-bit places can sort.
    static constexpr std::size_t kLargestText = 0x7FFFFFFF;

    // Empty when the buffer is too large or the memory cannot be had; the caller then makes
    // do without copies.
    static std::optional<SuffixIndex> build(std::span<const std::uint8_t> text);

    // The places of the text nearest to pattern in sorted order, up to `count` on either side,
    // nearest first, the places after it and the places before it taking turns. Bytes beyond
    // the first kComparedBytes do not order the search, so that a long pattern costs no more
    // than that to place; a place whose agreement runs longer is still among those found.
    static constexpr std::size_t kComparedBytes = 256;
    std::vector<std::size_t> nearest(std::span<const std::uint8_t> pattern,
                                     std::size_t count) const;

private:
    SuffixIndex(std::span<const std::uint8_t> text, std::vector<std::int32_t> places)
        : m_text(text), m_places(std::move(places))
    {
    }

    std::span<const std::uint8_t> m_text;
    std::vector<std::int32_t> m_places;
};

} // namespace VornicEditor
