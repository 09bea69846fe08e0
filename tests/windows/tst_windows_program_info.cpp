// What Windows reads of each program before it runs it: the version information Explorer's
// Properties show, through the same calls Explorer makes, and the application manifest the
// loader applies. The programs are named by the arguments, as CTest gives their paths.
#include "tests/windows/windows_check.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

using namespace WindowsCheck;

namespace
{

// The full path goes to the Windows calls; the bare file name labels failure messages, picks the
// expected description and is itself the expected OriginalFilename.
struct Program {
    std::wstring path;
    std::wstring fileName;
};
// The case functions take no arguments, so main must fill this before it runs them.
std::vector<Program> programs;

// A program named by a Unix path (as CTest under Wine names it) is on Wine's drive Z:.
std::wstring windowsName(std::string_view name)
{
    std::wstring wide;
    // Each byte becomes one wide character, with no UTF-8 decoding. The step through unsigned char
    // keeps a byte such as 0xE9 at 0x00E9 where a signed char would be extended to 0xFFE9.
    for (const char c : name)
        wide.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    // The test looks at the original name, since its slashes are already backslashes in the copy:
    // /build/a.exe becomes Z:\build\a.exe, while a relative path gets no drive.
    return name.starts_with('/') ? L"Z:" + wide : wide;
}

// For messages only: anything outside ASCII turns into a question mark, so the result must not be
// used for comparing or opening files.
std::string narrow(const std::wstring& wide)
{
    std::string text;
    for (const wchar_t c : wide)
        text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return text;
}

std::wstring widen(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Every name but the editor's exact, lower-case one gets the patcher's description, so a third
// program would need its own branch here.
std::wstring descriptionOf(const std::wstring& fileName)
{
    return fileName == L"vornic-editor.exe" ? L"Vornic Editor"
                                            : L"Vornic Editor's patcher on the command line";
}

// The program's version information block, as GetFileVersionInfoW gives it; empty without one.
std::vector<unsigned char> versionInfo(const std::wstring& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<unsigned char> block(size);
    // A failed read would leave a block of zeros, so it is emptied to give callers one sign of
    // failure. A file that cannot be opened also ends up here, not just one without the resource.
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        block.clear();
    return block;
}

std::wstring versionString(std::vector<unsigned char>& block, const wchar_t* name)
{
    // Only the table for this one language and code page is searched; a string stored under
    // another comes back as (none).
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0)
        return L"(none)";
    // The value points into the block; returning a wstring copies it up to its terminating null.
    return static_cast<const wchar_t*>(value);
}

void versionInformationAsPropertiesShowIt()
{
    for (const Program& program : programs) {
        std::vector<unsigned char> block = versionInfo(program.path);
        CHECK2(!block.empty(), narrow(program.fileName) + " has no version information");
        // The remaining queries need a filled block, so this program is skipped and the next one
        // is still examined.
        if (block.empty())
            continue;
        const std::wstring version = widen(VORNIC_VERSION);
        // The strings must match exactly, case included. As OriginalFilename is held against the
        // name in the path, a renamed copy of a program fails.
        const std::array<std::pair<const wchar_t*, std::wstring>, 7> expected{{
            {L"ProductName", L"Vornic Editor"},
            {L"FileDescription", descriptionOf(program.fileName)},
            {L"ProductVersion", version},
            {L"FileVersion", version},
            {L"CompanyName", L"Vornic Editor maintainers"},
            {L"LegalCopyright", L"Copyright (c) 2026 Vornic Editor maintainers"},
            {L"OriginalFilename", program.fileName},
        }};
        for (const auto& [name, value] : expected) {
            const std::wstring found = versionString(block, name);
            CHECK2(found == value, narrow(program.fileName) + " " + narrow(name) + ": " +
                                       narrow(found) + ", not " + narrow(value));
        }
        // The numbers Windows compares versions by: 1.0.0 is 1.0.0.0.
        void* fixed = nullptr;
        UINT length = 0;
        REQUIRE(VerQueryValueW(block.data(), L"\\", &fixed, &length) &&
                length >= sizeof(VS_FIXEDFILEINFO));
        const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        // Each 32-bit half packs two numbers: 1.2.3 is stored as 0x00010002 and 0x00030000, which
        // gives back 1.2.3. The version text must therefore be three plain numbers, and the fourth
        // must be zero.
        const std::wstring dotted = std::to_wstring(HIWORD(numbers->dwFileVersionMS)) + L"." +
                                    std::to_wstring(LOWORD(numbers->dwFileVersionMS)) + L"." +
                                    std::to_wstring(HIWORD(numbers->dwFileVersionLS));
        CHECK2(dotted == version && LOWORD(numbers->dwFileVersionLS) == 0,
               narrow(program.fileName) + " numbers itself " + narrow(dotted));
        CHECK(numbers->dwFileType == VFT_APP);
    }
}

// The program's manifest as the loader finds it: resource 1 of type RT_MANIFEST (24).
std::string manifestOf(const std::wstring& path)
{
    // Mapped as data, the program is neither run nor has its imports loaded, so its resources can
    // be read without the DLLs it needs.
    HMODULE image = LoadLibraryExW(path.c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!image)
        return {};
    std::string text;
    if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        // Resource data carries no terminating null, so its length comes from SizeofResource. The
        // copy must be made before FreeLibrary unmaps the image.
        if (HGLOBAL loaded = LoadResource(image, found))
            text.assign(static_cast<const char*>(LockResource(loaded)),
                        SizeofResource(image, found));
    }
    FreeLibrary(image);
    return text;
}

void manifestSaysWhatWindowsAsks()
{
    // What each line tells Windows.
    const std::array<std::pair<const char*, const char*>, 8> settings{{
        {"<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
         "true</longPathAware>",
         "paths past 260 characters"},
        {">PerMonitorV2</dpiAwareness>", "each monitor's DPI, as Qt 6 draws"},
        {">true/pm</dpiAware>", "per-monitor DPI before Windows 10"},
        {"<requestedExecutionLevel level=\"asInvoker\"", "never elevated"},
        {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "Windows 10 and 11"},
        {"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "Windows 8.1"},
        {"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "Windows 8"},
        {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "Windows 7"},
    }};
    for (const Program& program : programs) {
        const std::string manifest = manifestOf(program.path);
        CHECK2(!manifest.empty(), narrow(program.fileName) + " has no manifest");
        if (manifest.empty())
            continue;
        // This is a plain text search, not XML parsing: other spacing, quotes or attribute order
        // would fail even where the meaning is the same.
        for (const auto& [line, meaning] : settings)
            CHECK2(manifest.find(line) != std::string::npos,
                   narrow(program.fileName) + "'s manifest does not say " + meaning);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Without a program the loops in both cases would have nothing to check and would pass, so an
    // empty command line is an error.
    if (argc < 2) {
        std::printf("usage: tst_windows_program_info PROGRAM.exe...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::wstring path = windowsName(argv[i]);
        // With no separator, find_last_of gives npos, and adding 1 wraps it to 0, so the whole
        // path is the file name.
        programs.push_back({path, path.substr(path.find_last_of(L"\\/") + 1)});
    }
    constexpr std::array<Case, 2> cases{{
        {"version information as Explorer's Properties show it",
         versionInformationAsPropertiesShowIt},
        {"the manifest says what Windows asks of the program", manifestSaysWhatWindowsAsks},
    }};
    return runCases(cases);
}
