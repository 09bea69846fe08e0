/*
 * Turns the writes of a change already in the ROM into an IPS patch that reverses them, and sends
 * it to a file or standard output. The ROM is only read here, so a failure leaves the change in
 * place, and each error text says so. The path runs from reversed writes through encoding, with a
 * second try when needed, to output.
 */
#include "change/undo_patch.h"

#include "change/patch_messages.h"
#include "change/standard_streams.h"
#include "files/whole_file.h"
#include "patch/change_reversal.h"
#include "rom/rom_reading.h"
#include "text/display_text.h"

namespace VornicEditor
{

UndoPatchWritten writeUndoPatch(std::span<const RomChange> landed, const std::string& romPath,
                                const std::string& undoPath)
{
    // "standard output" for "-", and a name that cannot move the terminal's cursor.
    const std::string undoName = outputName(undoPath);
    const std::string landedNote =
        romPath + " was changed, but the undo patch " + undoName + " was not written: ";
    const std::vector<RomWrite> writes = undoWrites(landed);
    IpsEncoding encoding = encodeIps(writes);
    if (encoding.error == IpsError::NeedsByteBeforeEof) {
        // The byte the record must carry first is the one the changed ROM now holds there.
        const RomRange range{kIpsByteBeforeEofOffset, 1};
        const RomRead read = readRom(std::span(&range, 1), romPath);
        if (!read.ok())
            return {{kExitFileError, landedNote + read.message()}};
        // IPS ends at the bytes "EOF", so no record may start at the offset they spell; it starts
        // one byte earlier, and putting back the byte already there changes nothing.
        encoding = encodeIps(writes, read.bytes[0][0]);
    }
    if (!encoding.ok())
        return {{kExitFileError, landedNote + ipsErrorText(encoding) + "."}};

    const bool toStandardOutput = undoPath == kStandardInputName;
    // An empty reason from writeStandardOutput becomes an empty error, which counts as success.
    const FileResult written = toStandardOutput ? FileResult{writeStandardOutput(encoding.bytes)}
                                                : writeWholeFile(undoPath, encoding.bytes, romPath);
    if (!written.ok())
        return {{kExitFileError, landedNote + written.error + "."}};
    UndoPatchWritten done;
    done.written = true;
    done.records = encoding.recordCount;
    if (!written.notice.empty())
        done.outcome.notices.push_back(written.notice);
    // Here written stays true beside a failing status, so callers must check both.
    if (!written.notDurable.empty()) {
        done.outcome.status = kExitFileError;
        done.outcome.error = romPath + " was changed, and the undo patch " + undoName +
                             " was written, but " + written.notDurable +
                             ": the undo patch may not survive a power loss.";
    }
    return done;
}

} // namespace VornicEditor
