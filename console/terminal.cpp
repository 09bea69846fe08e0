#include "console/terminal.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace VornicEditor
{

bool standardErrorIsTerminal()
{
#ifdef _WIN32
    // A console answers GetConsoleMode; a file, a pipe or the NUL device does not. The C
    // library's isatty says yes to NUL as well.
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

} // namespace VornicEditor
