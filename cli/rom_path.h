// The ROM image a command works on, as the file to open: the path --rom gives, or file.bin in
// the working directory, made absolute, so that every message about the file says which
// folder was meant. What the user reads on success keeps the path as given.
#pragma once

#include <optional>
#include <string>

namespace VornicEditor::Cli
{

std::string romPathToOpen(const std::optional<std::string>& given);

} // namespace VornicEditor::Cli
