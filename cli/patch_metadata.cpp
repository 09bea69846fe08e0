#include "cli/patch_metadata.h"

#include "change/standard_streams.h"

namespace VornicEditor::Cli
{

PatchMetadata patchMetadata(const std::optional<std::string>& option)
{
    PatchMetadata metadata;
    if (!option)
        return metadata;
    if (!option->starts_with('@')) {
        metadata.bytes.assign(option->begin(), option->end());
        return metadata;
    }
    // Read as a patch is: a regular file or standard input ("@-"), never a FIFO that could hold
    // the program.
    const std::string path = option->substr(1);
    WholeFileRead file = readPatchInput(path);
    if (!file.ok()) {
        metadata.error =
            "cannot read the metadata file " + patchInputName(path) + ": " + file.error + ".";
        return metadata;
    }
    metadata.bytes = std::move(file.bytes);
    return metadata;
}

} // namespace VornicEditor::Cli
