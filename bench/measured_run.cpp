// Runs a program as a process of its own and prints how long it took and its peak resident
// size: "MILLISECONDS PEAK_KIB". A benchmark starts this small program, which then starts the
// one measured, because a process forked from the benchmark itself would count the
// benchmark's own memory (its patches and ROM images) in its peak: the kernel keeps the
// largest resident size a process had, across exec too. The measured program's standard
// output goes nowhere; its standard error is the benchmark's.
//
// Usage: bench_measured_run PROGRAM [ARGUMENT]...
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_measured_run PROGRAM [ARGUMENT]...\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::execv(argv[1], argv + 1);
        std::perror(argv[1]);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) {
        std::perror("bench_measured_run");
        return 2;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %ld\n", std::chrono::duration<double, std::milli>(elapsed).count(),
                usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
