#include "bench/child_process.h"

#include <cstdio>

#include <fcntl.h>

namespace VornicEditor::Bench
{

Run program(const std::vector<std::string>& arguments)
{
    // Through a small program of its own, so that the peak is the program's, not the
    // benchmark's as well (measured_run.cpp); it prints the time and the peak.
    int figures[2];
    if (::pipe(figures) != 0) {
        std::perror("bench pipe");
        return {};
    }
    const Run started = inChild([&] {
        std::vector<char*> argv{const_cast<char*>(VORNIC_MEASURED_RUN),
                                const_cast<char*>(VORNIC_PATCH_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::close(figures[0]);
        ::dup2(figures[1], 1);
        ::execv(VORNIC_MEASURED_RUN, argv.data());
    });
    ::close(figures[1]);
    char text[64] = {};
    const ssize_t length = ::read(figures[0], text, sizeof text - 1);
    ::close(figures[0]);
    Run run;
    if (length <= 0 || std::sscanf(text, "%lf %ld", &run.milliseconds, &run.peakKiB) != 2) {
        std::fprintf(stderr, "bench: no figures from a run\n");
        return started;
    }
    return run;
}

} // namespace VornicEditor::Bench
