// A few lines of test harness for the Windows programs, which are built without Qt. A case is
// a function; CHECK records a failure with its line and lets the case go on, REQUIRE also
// ends the case. runCases runs every case in a fresh temporary working directory.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

namespace WindowsCheck
{

struct Case {
    const char* name;
    void (*run)();
};

inline int& failures()
{
    static int count = 0;
    return count;
}

inline bool check(bool ok, const char* what, int line, const std::string& detail = {})
{
    if (!ok) {
        ++failures();
        std::printf("  FAIL line %d: %s%s%s\n", line, what, detail.empty() ? "" : "\n    ",
                    detail.c_str());
    }
    return ok;
}

#define CHECK(condition) WindowsCheck::check((condition), #condition, __LINE__)
#define CHECK2(condition, detail) WindowsCheck::check((condition), #condition, __LINE__, (detail))
#define REQUIRE(condition)                                                                         \
    do {                                                                                           \
        if (!CHECK(condition))                                                                     \
            return;                                                                                \
    } while (false)

// A folder of its own under the system's temporary folder, the working directory while the
// object lives.
class ScratchFolder final
{
public:
    explicit ScratchFolder(const char* name)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        previous_ = fs::current_path(error);
        path_ = fs::temp_directory_path(error) /
                ("vornic-" + std::string(name) + "-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(path_, error);
        fs::create_directories(path_, error);
        fs::current_path(path_, error);
        ok_ = !error;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return ok_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
    bool ok_ = false;
};

// Runs every case and prints a line for each; the exit status for main.
inline int runCases(std::span<const Case> cases)
{
    int failedCases = 0;
    for (const Case& c : cases) {
        const int before = failures();
        {
            ScratchFolder folder(c.name);
            if (CHECK(folder.ok()))
                c.run();
        }
        const bool passed = failures() == before;
        failedCases += passed ? 0 : 1;
        std::printf("%s %s\n", passed ? "PASS" : "FAIL", c.name);
    }
    std::printf("%zu cases, %d failed\n", cases.size(), failedCases);
    std::fflush(stdout);
    return failedCases == 0 ? 0 : 1;
}

} // namespace WindowsCheck
