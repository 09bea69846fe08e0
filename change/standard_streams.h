// A patch named "-" on the command line, read from standard input as a whole, in binary on
// every system; and an output named "-", written to standard output in binary. What it reads is
// bounded: a pipe can run without end, so more than the largest patch a command takes is refused
// rather than held.
#pragma once

#include "files/read_whole_file.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace VornicEditor
{

// The name that stands for standard input, and how messages call it.
inline constexpr const char* kStandardInputName = "-";
inline constexpr const char* kStandardInputText = "standard input";
inline constexpr const char* kStandardOutputText = "standard output";

// The largest patch read from standard input: 1 GiB and a little, as BPS carries up to that.
inline constexpr std::size_t kLargestStandardInput = (std::size_t{1} << 30) + (1 << 20);

WholeFileRead readStandardInput(std::size_t largest = kLargestStandardInput);

// Writes bytes to standard output in binary and flushes it: the system's reason when it
// failed (a closed pipe, a full disk), or empty. A pipe whose reader left fails with its
// reason rather than ending the program by a signal.
std::string writeStandardOutput(std::span<const std::uint8_t> bytes);

// Why standard output cannot take a file written after a change, so that the change is
// refused first: "is closed", "is not open for writing", "is a pipe that nothing reads" or
// the system's reason a write of nothing fails (a full device); empty when it may be tried.
// What only the write itself meets, such as a full disk, is not known here.
std::string standardOutputProblem();

// The patch file at path, or standard input for "-".
WholeFileRead readPatchInput(const std::string& path);

// How messages name it: the path as given, or "standard input".
std::string patchInputName(const std::string& path);

// How messages name an output: the path as given, or "standard output" for "-".
std::string outputName(const std::string& path);

// "the patch p.ips", or "the patch on standard input", as a message's subject.
std::string thePatch(const std::string& path);

} // namespace VornicEditor
