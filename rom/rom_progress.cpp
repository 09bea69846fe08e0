/*
 * Reads the delay from the environment at each call: a value that is unset, empty, negative or not
 * a number to its end, such as "5s", gives 1000 milliseconds, while "0" gives no delay.
 */
#include "rom/rom_progress.h"

#include <cstdlib>
#include <string>

namespace VornicEditor
{

std::chrono::milliseconds progressDelay()
{
    constexpr std::chrono::milliseconds kAboutASecond{1000};
    const char* given = std::getenv("VORNIC_PROGRESS_AFTER_MS");
    if (!given || !*given)
        return kAboutASecond;
    char* end = nullptr;
    const long milliseconds = std::strtol(given, &end, 10);
    if (*end != '\0' || milliseconds < 0)
        return kAboutASecond;
    return std::chrono::milliseconds(milliseconds);
}

} // namespace VornicEditor
