// A patch named "-" on the command line, read from standard input as a whole, in binary on
// every system. What it reads is bounded: a pipe can run without end, so more than the
// largest patch a command takes is refused rather than held.
#pragma once

#include "cli/read_whole_file.h"

#include <cstddef>
#include <string>

namespace VornicEditor::Cli
{

// The name that stands for standard input, and how messages call it.
inline constexpr const char* kStandardInputName = "-";
inline constexpr const char* kStandardInputText = "standard input";

// The largest patch read from standard input: 1 GiB and a little, as BPS carries up to that.
inline constexpr std::size_t kLargestStandardInput = (std::size_t{1} << 30) + (1 << 20);

WholeFileRead readStandardInput(std::size_t largest = kLargestStandardInput);

// The patch file at path, or standard input for "-".
WholeFileRead readPatchInput(const std::string& path);

// How messages name it: the path as given, or "standard input".
std::string patchInputName(const std::string& path);

// "the patch p.ips", or "the patch on standard input", as a message's subject.
std::string thePatch(const std::string& path);

} // namespace VornicEditor::Cli
