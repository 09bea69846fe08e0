/*
 * Vets the place an undo patch is to go, then builds and writes it once the ROM has changed. The
 * two checks come before the change, while refusing still costs nothing. saveUndoPatch comes after
 * it: the landed changes become writes, the writes become IPS records, and their bytes go to
 * standard output or a file. The ROM stays changed whatever fails there, so each error it returns
 * says so first.
 */
#include "cli/undo_patch.h"

#include "cli/patch_messages.h"
#include "cli/standard_input.h"
#include "cli/text_output.h"
#include "files/utf8_path.h"
#include "files/whole_file.h"
#include "patch/change_reversal.h"
#include "patch/rom_reading.h"
#include "text/display_text.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace VornicEditor::Cli
{

std::string undoPathProblem(const std::string& undoPath, const std::string& romPath,
                            std::string_view option)
{
    // A path that does not exist yet makes equivalent report an error and return false, so a new
    // undo file counts as no clash.
    std::error_code ignored;
    if (std::filesystem::equivalent(diskPath(undoPath), diskPath(romPath), ignored))
        return std::string(option) + " " + undoPath + " is the ROM image itself; name another file";
    return {};
}

CommandOutcome undoPatchFileProblem(const std::string& undoPath, const std::string& romPath)
{
    if (undoPath == kStandardInputName)
        return {};
    if (const std::string refusal = wholeFileRefusal(undoPath, romPath); !refusal.empty())
        return {kExitFileError, "--undo-ips " + printableName(undoPath) +
                                    " cannot be written: " + refusal + ". Nothing was written."};
    return {};
}

CommandOutcome saveUndoPatch(std::span<const RomChange> landed, const std::string& romPath,
                             const std::string& undoPath, std::ostream& out)
{
    // "standard output" for "-", and a name that cannot move the terminal's cursor.
    const std::string undoName = outputName(undoPath);
    const std::string landedNote =
        romPath + " was changed, but the undo patch " + undoName + " was not written: ";
    const std::vector<RomWrite> writes = undoWrites(landed);
    IpsEncoding encoding = encodeIps(writes);
    // The first encoding is tried without the extra byte, so the ROM is read again only when a
    // record needs it.
    if (encoding.error == IpsError::NeedsByteBeforeEof) {
        // The byte the record must carry first is the one the changed ROM now holds there.
        const RomRange range{kIpsByteBeforeEofOffset, 1};
        const RomRead read = readRom(std::span(&range, 1), romPath);
        if (!read.ok())
            return {kExitFileError, landedNote + read.message()};
        encoding = encodeIps(writes, read.bytes[0][0]);
    }
    if (!encoding.ok())
        return {kExitFileError, landedNote + ipsErrorText(encoding) + "."};

    const bool toStandardOutput = undoPath == kStandardInputName;
    const FileResult written = toStandardOutput ? FileResult{writeStandardOutput(encoding.bytes)}
                                                : writeWholeFile(undoPath, encoding.bytes, romPath);
    if (!written.ok())
        return {kExitFileError, landedNote + written.error + "."};
    out << "Wrote the undo patch " << undoName << " ("
        << plural(encoding.records.size(), "record", "records") << ").\n";
    CommandOutcome done;
    if (!written.notice.empty())
        done.notices.push_back(written.notice);
    // The file is in place here and the line above has announced it, yet the outcome still carries
    // the file error status, so a script does not take the undo patch as certain to last.
    if (!written.notDurable.empty()) {
        done.status = kExitFileError;
        done.error = romPath + " was changed, and the undo patch " + undoName +
                     " was written, but " + written.notDurable +
                     ": the undo patch may not survive a power loss.";
    }
    return done;
}

} // namespace VornicEditor::Cli
