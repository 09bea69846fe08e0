#include "bench/child_process.h"

#include <fcntl.h>

namespace VornicEditor::Bench
{

Run program(const std::vector<std::string>& arguments)
{
    return inChild([&] {
        std::vector<char*> argv{const_cast<char*>(VORNIC_PATCH_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::execv(VORNIC_PATCH_PROGRAM, argv.data());
    });
}

} // namespace VornicEditor::Bench
