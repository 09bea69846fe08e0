// The standard streams of a Windows program. The program speaks UTF-8; a console shows what
// it is given in its output code page, which belongs to the console window and outlives the
// program, so that changing it would change every later program in that window, even after a
// Ctrl+C. Instead, for as long as a WideConsole lives, std::cout and std::cerr that are a
// console hand it their text as UTF-16 through WriteConsoleW, and the code page is never
// touched. A stream sent to a file or a pipe keeps its UTF-8 bytes, each LF as CR LF as
// before, and goes out in large pieces rather than a system call per line. Nothing happens
// on other systems, whose terminals take UTF-8 as it is.
#pragma once

#include <memory>
#include <streambuf>

namespace VornicEditor
{

class WideConsole final
{
public:
#ifdef _WIN32
    WideConsole();
    ~WideConsole(); // flushes both streams and gives them back their own buffers
#else
    WideConsole() = default;
    ~WideConsole() = default;
#endif
    WideConsole(const WideConsole&) = delete;
    WideConsole& operator=(const WideConsole&) = delete;

private:
#ifdef _WIN32
    std::unique_ptr<std::streambuf> out_;
    std::unique_ptr<std::streambuf> err_;
    std::streambuf* previousOut_ = nullptr;
    std::streambuf* previousErr_ = nullptr;
#endif
};

} // namespace VornicEditor
