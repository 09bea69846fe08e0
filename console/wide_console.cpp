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

// Collects the stream's UTF-8 and hands it on in large pieces on every flush, and whenever
// enough has gathered: to a console as UTF-16 through WriteConsoleW; to a file or a pipe as
// the C library's text mode would, each LF as CR LF. The C library of Windows (Wine's, at
// least) writes text mode one line per system call, which made a million lines of a large
// patch cost many times its work.
class StandardBuffer final : public std::streambuf
{
public:
    StandardBuffer(HANDLE handle, bool console) : handle_(handle), console_(console) {}
    ~StandardBuffer() override { sync(); }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_.push_back(traits_type::to_char_type(c));
            if (pending_.size() >= kFlushAt && sync() != 0)
                return traits_type::eof();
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
        const std::size_t ready = pending_.size() - (console_ ? unfinishedTail(pending_) : 0);
        if (ready == 0)
            return 0;
        const bool written = console_ ? toConsole(ready) : toFile(ready);
        pending_.erase(0, ready);
        return written ? 0 : -1;
    }

private:
    bool toConsole(std::size_t ready) const
    {
        const int bytes = static_cast<int>(ready);
        const int length = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), bytes, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, pending_.data(), bytes, wide.data(), length);
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            if (!WriteConsoleW(handle_, wide.data() + done, chunk, &written, nullptr) ||
                written == 0)
                return false;
            done += written;
        }
        return true;
    }
    bool toFile(std::size_t ready) const
    {
        std::string text;
        text.reserve(ready + ready / 16);
        for (std::size_t i = 0; i < ready; ++i) {
            if (pending_[i] == '\n')
                text.push_back('\r');
            text.push_back(pending_[i]);
        }
        for (std::size_t done = 0; done < text.size();) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(text.size() - done);
            if (!WriteFile(handle_, text.data() + done, chunk, &written, nullptr) || written == 0)
                return false;
            done += written;
        }
        return true;
    }

    static constexpr std::size_t kFlushAt = 64 * 1024;
    HANDLE handle_;
    bool console_;
    std::string pending_;
};

} // namespace

WideConsole::WideConsole()
{
    const auto take = [](std::ostream& stream, DWORD which, std::unique_ptr<std::streambuf>& own,
                         std::streambuf*& previous) {
        const HANDLE handle = GetStdHandle(which);
        if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
            return; // no such stream: the C library's way of failing stays
        DWORD mode = 0;
        stream.flush();
        own = std::make_unique<StandardBuffer>(handle, GetConsoleMode(handle, &mode) != 0);
        previous = stream.rdbuf(own.get());
    };
    take(std::cout, STD_OUTPUT_HANDLE, out_, previousOut_);
    take(std::cerr, STD_ERROR_HANDLE, err_, previousErr_);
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
