// Runs vornic-patch: reads the request, looks up its entries, and hands their writes either
// to the ROM writer as one change (apply) or to the IPS encoder and then to one whole-file
// write (ips). Every check that can fail runs before anything is written, so a refusal at
// any step leaves every file as it was; a change that fails part-way is put back by the ROM
// writer, and one that a crash cuts short by the next change.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace VornicEditor::Cli
{

enum ExitStatus : int {
    kExitDone = 0,
    kExitFileError = 1,  // a file could not be read or written
    kExitUsageError = 2, // the command line asks for something that cannot be done
    kExitReportLost = 3, // the change landed, but what was done could not be printed
};

// arguments: the command line without the program's name. out receives what was done; err
// receives the one line of a failure.
int runCommandLine(std::span<const std::string> arguments, std::string_view version,
                   std::ostream& out, std::ostream& err);

} // namespace VornicEditor::Cli
