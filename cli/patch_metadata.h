// The metadata of --metadata, which diff and bps put in a BPS patch: the text as given (the
// command line's UTF-8), or with a leading "@" the bytes of the file it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VornicEditor::Cli
{

struct PatchMetadata {
    std::string error; // why the file could not be read, naming it; empty on success
    std::vector<std::uint8_t> bytes;

    bool ok() const { return error.empty(); }
};

PatchMetadata patchMetadata(const std::optional<std::string>& option);

} // namespace VornicEditor::Cli
