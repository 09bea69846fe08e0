// A benchmark's run in a process of its own, timed and measured from the parent: vornic-patch
// as a user runs it, or a floor forked from the benchmark (so without a program's start).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VornicEditor::Bench
{

struct Run {
    double milliseconds = 0;
    long peakKiB = 0; // the child's peak resident size
};

// Runs child in a forked process, which it ends with _exit; a status other than 0 is told.
template <typename F> Run inChild(F&& child)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "bench: a run failed with status %d\n", status);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return {std::chrono::duration<double, std::milli>(elapsed).count(), usage.ru_maxrss};
}

// vornic-patch with these arguments, its standard output thrown away.
Run program(const std::vector<std::string>& arguments);

// The peak resident size of vornic-patch with these arguments, in KiB. A forked child counts
// the resident size of the process it was forked from into its peak, however little of it the
// program then uses: program()'s peakKiB is at least the benchmark's own size at the time. So
// this one is measured from a fresh start of the benchmark (launchWhenAsked), which is smaller
// than the program at rest.
long programPeakKiB(const std::vector<std::string>& arguments);

// The first thing the benchmark's main does: when it was started by programPeakKiB to run the
// program, it runs it, says its peak and ends the process; otherwise it returns.
void launchWhenAsked(int argc, char** argv);

// The run of median time of several.
template <typename F> Run median(int runs, F&& once)
{
    std::vector<Run> all;
    all.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i)
        all.push_back(once());
    std::sort(all.begin(), all.end(),
              [](const Run& a, const Run& b) { return a.milliseconds < b.milliseconds; });
    return all[std::size_t(runs / 2)];
}

} // namespace VornicEditor::Bench
