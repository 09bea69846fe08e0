#include "bench/child_process.h"

#include <cstring>

#include <fcntl.h>

namespace VornicEditor::Bench
{
namespace
{

constexpr const char* kLaunch = "--launch-and-measure";

// vornic-patch with these arguments in place of this process, its standard output thrown away.
[[noreturn]] void becomeProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(VORNIC_PATCH_PROGRAM)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::execv(VORNIC_PATCH_PROGRAM, argv.data());
    ::_exit(127);
}

} // namespace

Run program(const std::vector<std::string>& arguments)
{
    return inChild([&] { becomeProgram(arguments); });
}

long programPeakKiB(const std::vector<std::string>& arguments)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ends[1], 1);
        ::close(ends[0]);
        ::close(ends[1]);
        std::vector<char*> argv{const_cast<char*>("bench"), const_cast<char*>(kLaunch)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    char said[32] = {};
    std::size_t got = 0;
    for (ssize_t n = 1; n > 0 && got + 1 < sizeof said; got += std::size_t(n))
        n = ::read(ends[0], said + got, sizeof said - 1 - got);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "bench: a measured run failed with status %d\n", status);
    return std::strtol(said, nullptr, 10);
}

void launchWhenAsked(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], kLaunch) != 0)
        return;
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    const Run run = inChild([&] { becomeProgram(arguments); });
    std::printf("%ld\n", run.peakKiB);
    std::fflush(stdout);
    ::_exit(0);
}

} // namespace VornicEditor::Bench
