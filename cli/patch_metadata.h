// The metadata of --metadata, which diff and bps put in a BPS patch: the text as given (the
// command line's UTF-8), or with a leading "@" the bytes of the file it names.
#pragma once

#include "change/change_outcome.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VornicEditor::Cli
{

struct PatchMetadata {
    std::string error;           // why the file could not be read, naming it; empty on success
    int status = kExitFileError; // the exit status that goes with error
    std::vector<std::uint8_t> bytes;

    bool ok() const { return error.empty(); }
};

// outputPath: the patch the metadata goes into, which the metadata file must not be, by any
// name that leads there, for writing the patch would replace what it was read from.
PatchMetadata patchMetadata(const std::optional<std::string>& option,
                            const std::string& outputPath);

} // namespace VornicEditor::Cli
