#include "formats/suffix_index.h"

#include "formats/byte_runs.h"

#include <divsufsort.h>

#include <algorithm>
#include <new>

namespace VornicEditor
{

std::optional<SuffixIndex> SuffixIndex::build(std::span<const std::uint8_t> text)
{
    if (text.size() > kLargestText)
        return std::nullopt;
    std::vector<std::int32_t> places;
    try {
        places.resize(text.size());
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!text.empty() &&
        divsufsort(text.data(), places.data(), static_cast<saidx_t>(text.size())) != 0)
        return std::nullopt;
    return SuffixIndex(text, std::move(places));
}

std::vector<std::size_t> SuffixIndex::nearest(std::span<const std::uint8_t> pattern,
                                              std::size_t count) const
{
    // The first place that does not sort before the pattern. What the bytes below and above
    // the range share with the pattern is shared by every place between them, so each
    // comparison starts past it.
    std::size_t low = 0;
    std::size_t high = m_places.size();
    std::size_t sharedBelow = 0;
    std::size_t sharedAbove = 0;
    const std::size_t patternEnd = std::min(pattern.size(), kComparedBytes);
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const auto place = static_cast<std::size_t>(m_places[middle]);
        const std::size_t end = std::min(patternEnd, m_text.size() - place);
        const std::size_t shared = firstDifference(m_text.subspan(place), pattern,
                                                   std::min(sharedBelow, sharedAbove), end);
        bool before;
        if (shared < end)
            before = m_text[place + shared] < pattern[shared];
        else // one is a prefix of the other, as far as the search looks
            before = shared == m_text.size() - place && shared < patternEnd;
        if (before) {
            low = middle + 1;
            sharedBelow = shared;
        } else {
            high = middle;
            sharedAbove = shared;
        }
    }

    std::vector<std::size_t> found;
    found.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        if (low + i < m_places.size())
            found.push_back(static_cast<std::size_t>(m_places[low + i]));
        if (i < low)
            found.push_back(static_cast<std::size_t>(m_places[low - 1 - i]));
    }
    return found;
}

} // namespace VornicEditor
