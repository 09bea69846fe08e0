// vornic-patch in a console window: its text, names beyond ASCII included, shows as written
// whatever the console's code page, and the code page stays as it was found, for the
// programs that run in that window after it. Runs vornic-patch.exe, named by the first
// argument, in a console of the test's own (a pseudo console, which needs no display), and
// reads back what the console shows.
#ifndef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000006 // Windows 10 1809, the first with pseudo consoles
#endif
#include "tests/windows/windows_check.h"
#include "tests/windows/windows_files.h"

#include <string>
#include <thread>

using namespace WindowsCheck;

namespace
{

std::wstring program;
// The console's screen, once the test runs inside the console.
HANDLE screen = INVALID_HANDLE_VALUE;

// A program named by a Unix path (as CTest under Wine names it) is on Wine's drive Z:.
std::wstring windowsName(const char* name)
{
    std::wstring wide;
    for (const char* c = name; *c; ++c)
        wide.push_back(static_cast<unsigned char>(*c));
    if (!wide.empty() && wide.front() == L'/') {
        for (wchar_t& c : wide)
            c = c == L'/' ? L'\\' : c;
        wide = L"Z:" + wide;
    }
    return wide;
}

// Runs a program with the given standard output and error, and waits for it; its exit status.
DWORD runWith(const std::wstring& name, const std::wstring& arguments, HANDLE output,
              LPPROC_THREAD_ATTRIBUTE_LIST attributes = nullptr)
{
    std::wstring commandLine = L"\"" + name + L"\" " + arguments;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = output;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(name.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        attributes ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                        &startup.StartupInfo, &process))
        return 1000 + GetLastError();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

// vornic-patch with its standard output and error on the console, as typed at its prompt.
DWORD runInConsole(const std::wstring& arguments)
{
    return runWith(program, arguments, screen);
}

// Everything the console shows, row after row, trailing blanks dropped, then emptied.
std::wstring takeScreen()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info))
        return L"(no screen)";
    std::wstring text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, line.data(), static_cast<DWORD>(line.size()), {0, row},
                                    &read);
        line.resize(read);
        while (!line.empty() && line.back() == L' ')
            line.pop_back();
        text += line + L"\n";
    }
    DWORD written = 0;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    FillConsoleOutputCharacterW(screen, L' ', cells, {0, 0}, &written);
    SetConsoleCursorPosition(screen, {0, 0});
    return text;
}

std::string narrow(const std::wstring& wide)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes,
                        nullptr, nullptr);
    return text;
}

// A failure that names a ROM beyond ASCII, on standard error, and a success on standard
// output, under code pages that can spell none, some or all of the name: the name shows
// whole, and the code page is the one set before.
void textShowsAndTheCodePageStays()
{
    const std::wstring name = kFolderBeyondAscii.wstring() + L".bin";
    for (const UINT codePage : {437u, 850u, 1252u, 65001u}) {
        const std::string what = "code page " + std::to_string(codePage);
        REQUIRE(SetConsoleOutputCP(codePage));
        takeScreen();

        CHECK2(runInConsole(L"show --rom \"" + name + L"\"") != 0, what);
        const std::wstring refused = takeScreen();
        CHECK2(refused.find(name) != std::wstring::npos, what + ": " + narrow(refused));
        CHECK2(GetConsoleOutputCP() == codePage,
               what + " became " + std::to_string(GetConsoleOutputCP()));

        CHECK2(runInConsole(L"list --names") == 0, what);
        const std::wstring listed = takeScreen();
        CHECK2(listed.find(L"Lives (Start With)") != std::wstring::npos,
               what + ": " + narrow(listed));
        CHECK2(GetConsoleOutputCP() == codePage,
               what + " became " + std::to_string(GetConsoleOutputCP()));
    }
}

const WindowsCheck::Case kCases[] = {
    {"text-shows-and-the-code-page-stays", textShowsAndTheCodePageStays},
};

// Runs this program again, with "--inside", in a pseudo console of its own; its output comes
// here as before, and what the console shows is drained and dropped.
int runInsideAConsole(const char* vornicPatch)
{
    HANDLE inputRead, inputWrite, outputRead, outputWrite;
    if (!CreatePipe(&inputRead, &inputWrite, nullptr, 0) ||
        !CreatePipe(&outputRead, &outputWrite, nullptr, 0))
        return 1;
    HPCON console = nullptr;
    if (CreatePseudoConsole({120, 60}, inputRead, outputWrite, 0, &console) != S_OK) {
        std::printf("FAIL: no pseudo console could be made\n");
        return 1;
    }
    std::thread drain([outputRead] {
        char bytes[4096];
        DWORD read = 0;
        while (ReadFile(outputRead, bytes, sizeof bytes, &read, nullptr) && read > 0) {
        }
    });
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string storage(size, '\0');
    const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    InitializeProcThreadAttributeList(attributes, 1, 0, &size);
    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                              sizeof console, nullptr, nullptr);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::fflush(stdout);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    const DWORD status =
        runWith(self, L"--inside \"" + windowsName(vornicPatch) + L"\"", output, attributes);
    DeleteProcThreadAttributeList(attributes);
    ClosePseudoConsole(console);
    CloseHandle(outputWrite);
    drain.join();
    CloseHandle(outputRead);
    CloseHandle(inputRead);
    CloseHandle(inputWrite);
    return static_cast<int>(status);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2)
        return runInsideAConsole(argv[1]);
    if (argc != 3 || std::string(argv[1]) != "--inside") {
        std::printf("usage: tst_windows_console VORNIC-PATCH.exe\n");
        return 2;
    }
    program = windowsName(argv[2]);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) {
        std::printf("FAIL: the console cannot be reached (error %lu)\n", GetLastError());
        return 1;
    }
    return WindowsCheck::runCases(kCases);
}
