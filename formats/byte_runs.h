// Where two byte buffers start and stop differing, eight bytes at a time, for the encoders
// that turn two ROM images into a patch and for the writes a decoded patch makes. Only
// offsets below end are looked at; end is within both buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace VornicEditor
{

// The first offset from `from` on where a and b differ, or end.
std::size_t firstDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                            std::size_t from, std::size_t end);

// The first offset from `from` on where a and b hold the same byte, or end.
std::size_t firstSameByte(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                          std::size_t from, std::size_t end);

} // namespace VornicEditor
