// How far apart two words are, for suggesting what the user may have meant by a name that
// names nothing.
#pragma once

#include <cstddef>
#include <string_view>

namespace VornicEditor::Cli
{

// The fewest single-character insertions, deletions and substitutions that turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b);

} // namespace VornicEditor::Cli
