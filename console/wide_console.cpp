#include "console/wide_console.h"

#include <algorithm>
#include <iostream>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace VornicEditor
{

#ifdef _WIN32
namespace
{

// How many bytes of a UTF-8 text end it in the middle of a character: those wait for the
// rest, so that a character written in two pieces still shows as one.
std::size_t unfinishedTail(const std::string& text)
{
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// Collects the stream's UTF-8 and writes it to the console as UTF-16 on every flush, and
// whenever a line's worth has gathered.
class ConsoleBuffer final : public std::streambuf
{
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}
    ~ConsoleBuffer() override { sync(); }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_.push_back(traits_type::to_char_type(c));
            if (pending_.size() >= kFlushAt)
                sync();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending_.append(text, static_cast<std::size_t>(count));
        if (pending_.size() >= kFlushAt && sync() != 0)
            return 0;
        return count;
    }
    int sync() override
    {
        const std::size_t ready = pending_.size() - unfinishedTail(pending_);
        if (ready == 0)
            return 0;
        const int bytes = static_cast<int>(ready);
        const int length = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), bytes, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, pending_.data(), bytes, wide.data(), length);
        pending_.erase(0, ready);
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            if (!WriteConsoleW(console_, wide.data() + done, chunk, &written, nullptr) ||
                written == 0)
                return -1;
            done += written;
        }
        return 0;
    }

private:
    static constexpr std::size_t kFlushAt = 4096;
    HANDLE console_;
    std::string pending_;
};

// The console behind a standard handle, or nullptr when it goes to a file or a pipe.
HANDLE consoleOf(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

} // namespace

WideConsole::WideConsole()
{
    if (const HANDLE console = consoleOf(STD_OUTPUT_HANDLE)) {
        std::cout.flush();
        out_ = std::make_unique<ConsoleBuffer>(console);
        previousOut_ = std::cout.rdbuf(out_.get());
    }
    if (const HANDLE console = consoleOf(STD_ERROR_HANDLE)) {
        std::cerr.flush();
        err_ = std::make_unique<ConsoleBuffer>(console);
        previousErr_ = std::cerr.rdbuf(err_.get());
    }
}

WideConsole::~WideConsole()
{
    if (out_) {
        std::cout.flush();
        std::cout.rdbuf(previousOut_);
    }
    if (err_) {
        std::cerr.flush();
        std::cerr.rdbuf(previousErr_);
    }
}
#endif

} // namespace VornicEditor
