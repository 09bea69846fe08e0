/*
 * Carries whole patches through the standard streams in binary, and lets the name "-" stand for
 * such a stream where a path is expected. readPatchInput picks the stream or the file, and the
 * naming functions make the same choice for messages, so both must test the same name.
 */
#include "cli/standard_input.h"

#include "rom/rom_writer.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace VornicEditor::Cli
{

WholeFileRead readStandardInput(std::size_t largest)
{
#ifdef _WIN32
    // Text mode would turn CR LF into LF and stop at a Ctrl+Z byte.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    WholeFileRead result;
    constexpr std::size_t kChunk = 1 << 16;
    while (true) {
        const std::size_t had = result.bytes.size();
        // Tested before each read, so the buffer outgrows largest by one chunk at most.
        if (had > largest) {
            result.bytes.clear();
            result.error = "It holds more than " + std::to_string(largest) +
                           " bytes, more than any patch this program reads";
            return result;
        }
        result.bytes.resize(had + kChunk);
        const std::size_t got = std::fread(result.bytes.data() + had, 1, kChunk, stdin);
        result.bytes.resize(had + got);
        // fread comes up short only at the end or on an error. Input of exactly 65536 bytes takes
        // a second read, which gets none.
        if (got < kChunk) {
            if (std::ferror(stdin)) {
                result.error = systemErrorText(errno);
                result.bytes.clear();
            }
            return result;
        }
    }
}

std::string writeStandardOutput(std::span<const std::uint8_t> bytes)
{
#ifdef _WIN32
    // Text mode would turn every LF byte of the patch into CR LF.
    std::fflush(stdout);
    // The flush comes first so that text still in the buffer goes out in the mode it was written
    // for.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // A failure that sets no errno would otherwise be reported with the reason of some earlier
    // call.
    errno = 0;
    const std::size_t put = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    // Bytes may wait in the stream's buffer until the flush, so a full disk can first show there.
    if (std::fflush(stdout) != 0 || put != bytes.size()) {
        const int reason = errno;
        return reason != 0 ? systemErrorText(reason) : "standard output failed";
    }
    return {};
}

WholeFileRead readPatchInput(const std::string& path)
{
    return path == kStandardInputName ? readStandardInput() : readWholeFile(path);
}

std::string patchInputName(const std::string& path)
{
    return path == kStandardInputName ? kStandardInputText : printableName(path);
}

std::string outputName(const std::string& path)
{
    return path == kStandardInputName ? kStandardOutputText : printableName(path);
}

std::string thePatch(const std::string& path)
{
    return path == kStandardInputName ? "the patch on standard input"
                                      : "the patch " + printableName(path);
}

} // namespace VornicEditor::Cli
