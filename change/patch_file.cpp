/*
 * Sends a finished patch to standard output or through writeWholeFile, and turns the result into a
 * ChangeOutcome that tells apart a patch not written, one written but not surely durable, and one
 * done.
 */
#include "change/patch_file.h"

#include "change/standard_streams.h"
#include "files/whole_file.h"
#include "rom/rom_writer.h"

namespace VornicEditor
{

ChangeOutcome writePatchFile(const std::string& outputPath, std::span<const std::uint8_t> patch,
                             const std::string& romPath, FileIo& io)
{
    if (outputPath == kStandardInputName) {
        if (const std::string error = writeStandardOutput(patch); !error.empty())
            return {kExitFileError, "cannot write to standard output: " + error + "."};
        ChangeOutcome done;
        done.wroteFile = kStandardOutputText;
        return done;
    }
    const FileResult written = writeWholeFile(outputPath, patch, romPath, io);
    if (!written.ok())
        return {kExitFileError, "cannot write " + printableName(outputPath) + ": " + written.error +
                                    ". Nothing was written."};
    ChangeOutcome done;
    // Taken over before the durability check, so that the notice reaches the user on that failure
    // too.
    if (!written.notice.empty())
        done.notices.push_back(written.notice);
    // Whole, but not yet safe: a failure, so that a script does not count on the file, told
    // as one that kept it.
    if (!written.notDurable.empty()) {
        done.status = kExitFileError;
        // wroteFile stays empty here, since it names a file in a finished outcome; the error
        // itself says that the file is there.
        done.error = printableName(outputPath) + " was written, but " + written.notDurable +
                     ": it may not survive a power loss.";
        return done;
    }
    done.wroteFile = outputPath;
    return done;
}

} // namespace VornicEditor
