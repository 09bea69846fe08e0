#include "change/standard_streams.h"

#include "rom/rom_writer.h"

#include <cerrno>
#include <cstdio>
#include <iostream>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <csignal>
#include <poll.h>
#include <unistd.h>
#endif

namespace VornicEditor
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
        if (had > largest) {
            result.bytes.clear();
            result.error = "It holds more than " + std::to_string(largest) +
                           " bytes, more than any patch this program reads";
            return result;
        }
        result.bytes.resize(had + kChunk);
        const std::size_t got = std::fread(result.bytes.data() + had, 1, kChunk, stdin);
        result.bytes.resize(had + got);
        if (got < kChunk) {
            if (std::ferror(stdin)) {
                result.error = systemErrorText(errno);
                result.bytes.clear();
            }
            return result;
        }
    }
}

std::string standardOutputProblem()
{
#ifdef _WIN32
    if (_get_osfhandle(_fileno(stdout)) == -1)
        return "is closed";
    return {};
#else
    const int mode = fcntl(STDOUT_FILENO, F_GETFL);
    if (mode == -1)
        return "is closed";
    if ((mode & O_ACCMODE) == O_RDONLY)
        return "is not open for writing";
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP)) != 0)
        return "is a pipe that nothing reads";
    // A write of nothing reaches a device's driver, which is how a full one says so; a file
    // or a pipe takes it without a trace.
    errno = 0;
    if (write(STDOUT_FILENO, "", 0) == -1)
        return "fails: " + systemErrorText(errno);
    return {};
#endif
}

#ifndef _WIN32
namespace
{

// Standard output's writes with SIGPIPE ignored, so that a reader gone is a write's error.
class PipeSignalIgnored final
{
public:
    PipeSignalIgnored() { previous_ = std::signal(SIGPIPE, SIG_IGN); }
    ~PipeSignalIgnored()
    {
        if (previous_ != SIG_ERR)
            std::signal(SIGPIPE, previous_);
    }
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

private:
    void (*previous_)(int) = SIG_ERR;
};

} // namespace
#endif

std::string writeStandardOutput(std::span<const std::uint8_t> bytes)
{
#ifdef _WIN32
    // Text mode would turn every LF byte of the patch into CR LF. Whatever std::cout holds
    // goes first, as it does not go through the C library's buffer (console/wide_console.h).
    std::cout.flush();
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#else
    const PipeSignalIgnored quiet;
#endif
    errno = 0;
    const std::size_t put = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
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

} // namespace VornicEditor
