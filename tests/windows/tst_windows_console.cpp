// vornic-patch in a console window: its text, names beyond ASCII included, shows as written
// whatever the console's code page, and the code page stays as it was found, for the
// programs that run in that window after it. A long change shows its progress there, and only
// there. Runs vornic-patch.exe, named by the first
// argument, in a console of the test's own (a pseudo console, which needs no display), and
// reads back what the console shows.
#ifndef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000006 // Windows 10 1809, the first with pseudo consoles
#endif
#include "tests/windows/windows_check.h"
#include "tests/windows/windows_files.h"

#include <set>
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

// A file's handle that a child inherits, for its standard output or error.
HANDLE inheritedFile(const wchar_t* name)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// An IPS patch of one-byte records 100 bytes apart, each a write of its own.
std::string spreadPatch(int records)
{
    std::string patch = "PATCH";
    for (int i = 0; i < records; ++i) {
        const int offset = i * 100;
        patch += {char(offset >> 16), char(offset >> 8), char(offset), '\0', '\1', char(i | 1)};
    }
    return patch + "EOF";
}

// apply-ips of 100,000 records, shown at once (VORNIC_PROGRESS_AFTER_MS=0): the console's
// first row, looked at while it runs, shows the percentage and the records, and is empty again
// at the end; standard output, in a file, holds what it holds with standard error in a file
// too, and that file gets nothing.
void longChangeShowsItsProgressInTheConsoleOnly()
{
    constexpr int kRecords = 100000;
    REQUIRE(writeFile("long.ips", spreadPatch(kRecords)));
    const std::string rom(kRecords * 100, '\0');
    REQUIRE(SetEnvironmentVariableW(L"VORNIC_PROGRESS_AFTER_MS", L"0"));
    const std::wstring arguments = L"apply-ips long.ips --rom rom.bin";

    REQUIRE(writeFile("rom.bin", rom));
    takeScreen();
    const HANDLE out = inheritedFile(L"console-out.txt");
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = screen;
    PROCESS_INFORMATION process{};
    REQUIRE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &startup, &process));
    std::set<std::wstring> shown;
    std::wstring row(120, L' ');
    do {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()), {0, 0},
                                    &read);
        std::wstring text = row.substr(0, read);
        while (!text.empty() && text.back() == L' ')
            text.pop_back();
        if (!text.empty())
            shown.insert(text);
    } while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(out);
    CHECK(status == 0);
    const std::wstring left = takeScreen();
    CHECK2(left.find_first_not_of(L" \n") == std::wstring::npos,
           "left on the screen: " + narrow(left));
    std::string seen;
    bool progress = false;
    for (const std::wstring& line : shown) {
        seen += narrow(line) + " | ";
        progress =
            progress ||
            ((line.starts_with(L"Reading: ") || line.starts_with(L"Writing: ")) &&
             line.find(L"% (") != std::wstring::npos && line.ends_with(L" of 100000 records)"));
    }
    CHECK2(progress, "shown: " + seen);
    const std::optional<std::string> patched = readFile("rom.bin");
    CHECK(patched && *patched != rom);

    // Redirected: standard error gets nothing, standard output the same report.
    REQUIRE(writeFile("rom.bin", rom));
    const HANDLE redirectedOut = inheritedFile(L"file-out.txt");
    const HANDLE redirectedErr = inheritedFile(L"file-err.txt");
    commandLine = L"\"" + program + L"\" " + arguments;
    startup.hStdOutput = redirectedOut;
    startup.hStdError = redirectedErr;
    REQUIRE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(redirectedOut);
    CloseHandle(redirectedErr);
    CHECK(status == 0);
    CHECK(readFile("file-err.txt") == std::string());
    CHECK(readFile("file-out.txt") == readFile("console-out.txt"));
    CHECK(readFile("rom.bin") == patched);
    SetEnvironmentVariableW(L"VORNIC_PROGRESS_AFTER_MS", nullptr);
}

const WindowsCheck::Case kCases[] = {
    {"text-shows-and-the-code-page-stays", textShowsAndTheCodePageStays},
    {"long-change-shows-its-progress-in-the-console-only",
     longChangeShowsItsProgressInTheConsoleOnly},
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
