// The numbers of BPS and UPS patches: seven bits a byte, low bits first, the last byte with
// its top bit set. Each byte but the last also stands for one more than its bits, so that
// every number has one encoding only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace VornicEditor
{

void appendPatchNumber(std::vector<std::uint8_t>& patch, std::uint64_t number);

// How many bytes appendPatchNumber takes for number.
std::size_t patchNumberSize(std::uint64_t number);

// Reads the number at `at` and moves past it. False when it runs past end or does not fit 64
// bits.
bool readPatchNumber(std::span<const std::uint8_t> patch, std::size_t& at, std::size_t end,
                     std::uint64_t& number);

void appendLittleEndian32(std::vector<std::uint8_t>& patch, std::uint32_t value);
std::uint32_t littleEndian32At(std::span<const std::uint8_t> bytes, std::size_t at);

} // namespace VornicEditor
