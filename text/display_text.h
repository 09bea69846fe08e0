// How numbers read in every message and listing of both programs: offsets and bytes in
// hexadecimal, counts with their noun. The ROM writer's messages use it as much as the command
// line's and the window's, so it sits below them all and knows nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace VornicEditor
{

// An offset as the program shows it: "0x3FBA14".
std::string hexOffset(std::int64_t offset);

// Bytes as the program shows them, in file order: "2C", "2C 01".
std::string hexByte(std::uint8_t byte);
std::string hexBytes(std::span<const std::uint8_t> bytes);

// The same written at to, for a listing of a million lines made without a string a number:
// to has room for 18 characters of an offset, 3 a byte. Each returns where its text ends.
char* writeHexOffset(char* to, std::int64_t offset);
char* writeHexBytes(char* to, std::span<const std::uint8_t> bytes);

// "1 write", "2 writes".
std::string plural(std::size_t count, std::string_view one, std::string_view many);

} // namespace VornicEditor
