/*
 * Makes an IPS patch file out of the entries and values of the command line. The pairs are checked
 * and turned into writes, the writes are encoded, and the bytes go to the output path; a step that
 * fails returns its error at once. The report is printed only after the file is written, so a
 * failed run prints none.
 */
#include "cli/commands/commands.h"

#include "change/patch_file.h"
#include "change/patch_messages.h"
#include "change/standard_streams.h"
#include "cli/change_writes.h"
#include "cli/rom_path.h"
#include "cli/text_output.h"
#include "files/whole_file.h"
#include "formats/ips_encoder.h"
#include "text/display_text.h"

#include <ostream>

namespace VornicEditor::Cli
{

CommandOutcome runIps(const Request& request, std::ostream& out)
{
    const EntryChoices chosen = chooseEntries(request.entries);
    if (!chosen.ok())
        return {kExitUsageError, chosen.error};
    const ChangeWrites change = writesOf(chosen.choices);
    const std::string output = outputName(request.outputPath);
    IpsEncoding encoding = encodeIps(change.writes);
    // The offset 0x454F46 reads "EOF", the end mark, so a record there has to start one byte
    // earlier and carry that byte. The second encoding gets it from the ROM; without a ROM path
    // the error stays and is returned below.
    if (encoding.error == IpsError::NeedsByteBeforeEof && request.romPath) {
        const std::string rom = romPathToOpen(request.romPath);
        const ByteRead read = readByteAt(rom, kIpsByteBeforeEofOffset);
        if (!read.error.empty())
            return {kExitFileError, "cannot read " + printableName(rom) + ": " + read.error + ". " +
                                        output + " was not written."};
        if (!read.byte)
            return {kExitFileError,
                    "cannot read the byte at " + hexOffset(kIpsByteBeforeEofOffset) + " of " +
                        printableName(rom) + ": the file has only " + std::to_string(read.size) +
                        " bytes. " + output + " was not written."};
        encoding = encodeIps(change.writes, read.byte);
    }
    if (!encoding.ok())
        return {kExitUsageError, ipsErrorText(encoding) + ". " + output + " was not written."};

    CommandOutcome written =
        writePatchFile(request.outputPath, encoding.bytes, romPathToOpen(request.romPath));
    if (!written.error.empty())
        return written;

    printByChoice(out, chosen.choices, change, encoding.records, recordLine);
    out << "Wrote " << plural(encoding.recordCount, "record", "records") << " to " << output
        << ".\n";
    return written;
}

} // namespace VornicEditor::Cli
