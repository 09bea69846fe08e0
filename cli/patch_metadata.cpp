/*
 * Turns the metadata option into bytes: none when it is absent, its own characters, or the content
 * of a file after "@". A failure comes back as a full sentence in error with its exit status.
 */
#include "cli/patch_metadata.h"

#include "change/same_file.h"
#include "change/standard_streams.h"
#include "text/printable_name.h"

namespace VornicEditor::Cli
{

PatchMetadata patchMetadata(const std::optional<std::string>& option, const std::string& outputPath)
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
    // Compared before reading, and only when neither name stands for a standard stream, which has
    // no path to compare.
    if (path != kStandardInputName && outputPath != kStandardInputName &&
        namesSameFile(path, outputPath)) {
        metadata.error = "the metadata file " + printableName(path) + " is the patch " +
                         printableName(outputPath) + " itself; name another file.";
        metadata.status = kExitUsageError;
        return metadata;
    }
    WholeFileRead file = readPatchInput(path);
    if (!file.ok()) {
        // The status stays at its default, kExitFileError, unlike the usage error above.
        metadata.error =
            "cannot read the metadata file " + patchInputName(path) + ": " + file.error + ".";
        return metadata;
    }
    metadata.bytes = std::move(file.bytes);
    return metadata;
}

} // namespace VornicEditor::Cli
