// Every form of path Windows takes reaches the file it names, for every command of
// vornic-patch and every file it touches: the ROM and the journal beside it, patches read,
// outputs and undo patches written. A network path (\\server\share\...), the \\?\ forms, a
// drive-relative path and one past 260 characters each name one folder, and each command's
// files are then looked for in that folder by its plain name; an output in one form that names
// the ROM, a patch or the other output in another is refused. Runs on Windows, or under Wine
// in CI, where a network share is a folder of the prefix (dosdevices\unc\SERVER\SHARE).
#include "cli/command_line.h"
#include "files/utf8_path.h"
#include "rom/system_path.h"
#include "tests/windows/windows_check.h"
#include "tests/windows/windows_files.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace VornicEditor;
using namespace WindowsCheck;

namespace
{

namespace fs = std::filesystem;

constexpr std::size_t kRomSize = 4 * 1024 * 1024;
// "Lives (Start With)" writes its value here.
constexpr std::size_t kLivesOffset = 0x3882B8;

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

Run vornicPatch(const std::vector<std::string>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    Run run;
    run.status = Cli::runCommandLine(arguments, "test", out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::string utf8(const fs::path& path)
{
    return utf8FromPath(path);
}

// Under Wine a network share is a folder of the prefix's own, dosdevices\unc\SERVER\SHARE.
fs::path wineShare()
{
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    std::string unixPrefix = prefix ? prefix : std::string(home ? home : "") + "/.wine";
    for (char& c : unixPrefix)
        c = c == '/' ? '\\' : c;
    return fs::path("Z:" + unixPrefix) / "dosdevices" / "unc" / "vornic-server" / "share";
}

// A folder by its network name, and by its plain name: under Wine one in the prefix's share;
// on Windows the working directory through its drive's administrative share.
std::pair<std::string, fs::path> networkFolder(const fs::path& here)
{
    if (!underWine()) {
        const std::string full = utf8(here);
        return {"\\\\localhost\\" + full.substr(0, 1) + "$" + full.substr(2), here};
    }
    const std::string name = here.filename().string();
    const fs::path plain = wineShare() / name;
    std::error_code error;
    fs::create_directories(plain, error);
    return {error ? std::string() : "\\\\vornic-server\\share\\" + name, plain};
}

struct PathForm {
    const char* name;
    // The folder as the command is given it, with the separator to put before a file's name.
    std::string given;
    // The same folder by a plain absolute name.
    fs::path plain;
};

// A chain of folders beneath the working directory whose full path is past 260 characters.
fs::path longFolder()
{
    fs::path folder = fs::current_path();
    while (folder.native().size() <= 300)
        folder /= std::wstring(60, L'l');
    std::error_code error;
    fs::create_directories(folder, error);
    return folder;
}

std::vector<PathForm> pathForms()
{
    const fs::path here = fs::current_path();
    std::vector<PathForm> forms;
    const auto [network, shared] = networkFolder(here);
    forms.push_back({"network path", network, shared});
    forms.push_back({"\\\\?\\UNC\\ path", "\\\\?\\UNC\\" + network.substr(2), shared});
    forms.push_back({"\\\\?\\ path", "\\\\?\\" + utf8(here), here});
    // A drive's current folder other than the current drive's is what the "=X:" variable
    // says; the process's own working directory is then on another drive.
    forms.push_back({"drive-relative path", utf8(here).substr(0, 2), here});
    const fs::path deep = longFolder();
    forms.push_back({"long path", utf8(deep), deep});
    std::string shouted = utf8(here);
    for (char& c : shouted)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    forms.push_back({"path in another case", shouted, here});
    return forms;
}

// Where a command runs for the form: for a drive-relative path the working directory moves to
// another drive, and the folder's drive keeps its own current folder, as a console does for
// every drive it has been on.
bool enterForm(const PathForm& form)
{
    if (std::string(form.name) != "drive-relative path")
        return true;
    if (!SetEnvironmentVariableW((L"=" + form.plain.native().substr(0, 2)).c_str(),
                                 form.plain.c_str()))
        return false;
    const wchar_t* other = !underWine()                     ? L"\\\\localhost\\C$\\"
                           : form.plain.native()[0] == L'Z' ? L"C:\\"
                                                            : L"Z:\\";
    return SetCurrentDirectoryW(other) != 0;
}

// One command on files in the folder, as given; check looks at the plain folder afterwards.
struct CommandRow {
    const char* name;
    std::vector<std::string> arguments; // "@" stands for the folder as given
    std::function<bool(const fs::path&, std::string&)> check;
};

std::string fileIn(const std::string& folder, const std::string& name)
{
    // A drive-relative folder is the bare drive, "C:", before a name.
    const bool bareDrive = folder.size() == 2 && folder[1] == ':';
    return bareDrive ? folder + name : folder + "\\" + name;
}

// "@name" stands for the file in the folder as given, "=name" for the file in plain.
std::vector<std::string> substituted(const std::vector<std::string>& arguments,
                                     const std::string& folder, const fs::path& plain = {})
{
    std::vector<std::string> out;
    for (const std::string& argument : arguments) {
        if (argument.front() == '@')
            out.push_back(fileIn(folder, argument.substr(1)));
        else if (argument.front() == '=')
            out.push_back(utf8(plain / argument.substr(1)));
        else
            out.push_back(argument);
    }
    return out;
}

std::string livesByteOf(const fs::path& rom)
{
    const std::optional<std::string> bytes = readFile(rom);
    if (!bytes || bytes->size() != kRomSize)
        return "(no ROM of the right size)";
    return std::to_string(static_cast<unsigned char>((*bytes)[kLivesOffset]));
}

bool livesIs(const fs::path& rom, int value, std::string& detail)
{
    detail = utf8(rom) + " holds " + livesByteOf(rom) + " at the entry's offset";
    return livesByteOf(rom) == std::to_string(value);
}

bool exists(const fs::path& file, std::string& detail)
{
    detail = utf8(file) + " is missing";
    return fs::exists(file);
}

std::vector<CommandRow> commandRows()
{
    const std::string lives = "Lives (Start With)";
    return {
        {"apply",
         {"apply", "--rom", "@file.bin", lives, "7"},
         [](const fs::path& plain, std::string& detail) {
             return livesIs(plain / "file.bin", 7, detail) &&
                    !exists(plain / "file.bin-journal", detail);
         }},
        {"show", {"show", "--rom", "@file.bin", lives}, nullptr},
        {"ips -o",
         {"ips", "-o", "@lives.ips", "--rom", "@file.bin", lives, "9"},
         [](const fs::path& plain, std::string& detail) {
             return exists(plain / "lives.ips", detail);
         }},
        {"info", {"info", "@lives.ips", "--rom", "@file.bin"}, nullptr},
        {"apply-ips --output --undo-ips",
         {"apply-ips", "@lives.ips", "--rom", "@file.bin", "--output", "@copy.bin", "--undo-ips",
          "@undo.ips"},
         [](const fs::path& plain, std::string& detail) {
             return livesIs(plain / "copy.bin", 9, detail) && exists(plain / "undo.ips", detail) &&
                    livesIs(plain / "file.bin", 7, detail);
         }},
        {"bps -o",
         {"bps", "-o", "@lives.bps", "--rom", "@copy.bin", lives, "8"},
         [](const fs::path& plain, std::string& detail) {
             return exists(plain / "lives.bps", detail);
         }},
        {"apply-bps",
         {"apply-bps", "@lives.bps", "--rom", "@copy.bin"},
         [](const fs::path& plain, std::string& detail) {
             return livesIs(plain / "copy.bin", 8, detail);
         }},
        {"apply-ips",
         {"apply-ips", "@lives.ips", "--rom", "@file.bin"},
         [](const fs::path& plain, std::string& detail) {
             return livesIs(plain / "file.bin", 9, detail);
         }},
        {"diff",
         {"diff", "@file.bin", "@copy.bin", "-o", "@diff.ips"},
         [](const fs::path& plain, std::string& detail) {
             return exists(plain / "diff.ips", detail);
         }},
        {"recover", {"recover", "--rom", "@file.bin"}, nullptr},
    };
}

// Each form of path, through every command in turn: each command finds what the ones before
// it wrote, in the folder the form names, and nothing goes elsewhere.
void everyCommandTakesEveryPathForm()
{
    const std::vector<PathForm> forms = pathForms();
    for (const PathForm& form : forms) {
        if (!CHECK2(!form.given.empty() && fs::is_directory(form.plain), form.name))
            continue;
        REQUIRE(writeFile(form.plain / "file.bin", std::string(kRomSize, '\0')));
        const fs::path away = fs::current_path();
        REQUIRE(enterForm(form));
        for (const CommandRow& row : commandRows()) {
            const Run run = vornicPatch(substituted(row.arguments, form.given));
            const std::string what = std::string(form.name) + ", " + row.name;
            CHECK2(run.status == 0, what + ": " + run.err);
            std::string detail;
            if (row.check)
                CHECK2(row.check(form.plain, detail), what + ": " + detail);
        }
        SetCurrentDirectoryW(away.c_str());
        std::error_code ignored;
        for (const char* name :
             {"file.bin", "copy.bin", "lives.ips", "lives.bps", "undo.ips", "diff.ips"})
            fs::remove(form.plain / name, ignored);
    }
    std::error_code ignored;
    if (underWine())
        fs::remove_all(networkFolder(fs::current_path()).second, ignored);
}

// A command whose outputs and inputs are named apart, "@" in a form and "=" by a plain name.
struct MeetingRow {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* said;                // what a refusal says, among its words; empty on success
    std::vector<const char*> made{}; // what must be in the form's folder afterwards
};

const std::string kSmallRom(0x10000, '\0');
const std::string kCopyOfRom = std::string(0x10, '\0') + '\x07' + std::string(0x10000 - 0x11, '\0');
const std::string kPatchOfRom("PATCH\x00\x00\x10\x00\x01\x07"
                              "EOF",
                              14);

// Each row on a fresh ROM file.bin, an original copy.bin and a patch lives.ips in plain; a
// refused row leaves them as they were and writes nothing, a row that goes on writes its
// outputs in the form's own folder.
void runMeetingRows(const std::vector<MeetingRow>& rows, const std::string& form,
                    const std::string& given, const fs::path& formFolder, const fs::path& plain)
{
    for (const MeetingRow& row : rows) {
        REQUIRE(writeFile(plain / "file.bin", kSmallRom) &&
                writeFile(plain / "copy.bin", kCopyOfRom) &&
                writeFile(plain / "lives.ips", kPatchOfRom));
        const Run run = vornicPatch(substituted(row.arguments, given, plain));
        const std::string what = form + ", " + row.name + ": " + run.err;
        CHECK2(run.status == row.status, what);
        CHECK2(run.err.find(row.said) != std::string::npos, what);
        CHECK2(readFile(plain / "file.bin") == kSmallRom &&
                   readFile(plain / "lives.ips") == kPatchOfRom,
               what + " (the ROM or the patch changed)");
        for (const char* name : row.made)
            CHECK2(fs::exists(formFolder / name), what + " (" + name + " is missing)");
        std::error_code ignored;
        if (row.status != 0)
            CHECK2(!fs::exists(formFolder / "new.bin", ignored) &&
                       !fs::exists(formFolder / "undo.ips", ignored),
                   what + " (an output was written)");
        for (const char* name : {"new.bin", "undo.ips", "diff.ips"})
            fs::remove(formFolder / name, ignored);
    }
}

// An output is refused when it names the ROM, the patch or the other output in another form
// of path than theirs, in either direction, and written when it names another file.
void outputsMeetingAnInputInAnotherFormAreRefused()
{
    const std::vector<MeetingRow> rows = {
        {"--output the ROM",
         {"apply-ips", "=lives.ips", "--rom", "=file.bin", "--output", "@file.bin"},
         2,
         "is the ROM image itself"},
        {"--undo-ips the ROM, the ROM in the form",
         {"apply-ips", "=lives.ips", "--rom", "@file.bin", "--undo-ips", "=file.bin"},
         2,
         "is the ROM image itself"},
        {"--output the patch, the patch in the form",
         {"apply-ips", "@lives.ips", "--rom", "=file.bin", "--output", "=lives.ips"},
         2,
         "is the patch"},
        {"--undo-ips the patch",
         {"apply-ips", "=lives.ips", "--rom", "=file.bin", "--undo-ips", "@lives.ips"},
         2,
         "is the patch"},
        {"--output and --undo-ips one new file in two cases",
         {"apply-ips", "=lives.ips", "--rom", "=file.bin", "--output", "=new.bin", "--undo-ips",
          "@NEW.BIN"},
         2,
         "name the same file"},
        {"ips -o the ROM",
         {"ips", "-o", "@file.bin", "--rom", "=file.bin", "Lives (Start With)", "9"},
         1,
         "it is the ROM image"},
        {"diff -o the modified ROM",
         {"diff", "=copy.bin", "=file.bin", "--format", "ips", "-o", "@file.bin"},
         2,
         "names the ROM image"},
        {"other outputs",
         {"apply-ips", "=lives.ips", "--rom", "@file.bin", "--output", "@new.bin", "--undo-ips",
          "=undo.ips"},
         0,
         "",
         {"new.bin", "undo.ips"}},
        {"diff -o another file",
         {"diff", "@copy.bin", "=file.bin", "-o", "@diff.ips"},
         0,
         "",
         {"diff.ips"}},
    };
    for (const PathForm& form : pathForms()) {
        if (!CHECK2(!form.given.empty() && fs::is_directory(form.plain), form.name))
            continue;
        const fs::path away = fs::current_path();
        REQUIRE(enterForm(form));
        runMeetingRows(rows, form.name, form.given, form.plain, form.plain);
        SetCurrentDirectoryW(away.c_str());
    }
    std::error_code ignored;
    if (underWine())
        fs::remove_all(networkFolder(fs::current_path()).second, ignored);
}

// A share's file is no local file of the same tail: with the working directory on drive C:,
// \\server\share\x and C:\server\share\x are two files, and a command that reads the local
// one writes the share's.
void aShareIsNoLocalFolderOfTheSameTail()
{
    const fs::path away = fs::current_path();
    const auto [network, shared] = networkFolder(away);
    REQUIRE(!network.empty());
    if (underWine())
        REQUIRE(SetCurrentDirectoryW(L"C:\\"));
    const fs::path local = fs::current_path().root_path() / pathFromUtf8(network.substr(2));
    std::error_code error;
    fs::create_directories(local, error);
    REQUIRE(!error);
    const std::vector<MeetingRow> rows = {
        {"diff -o",
         {"diff", "=copy.bin", "=file.bin", "--format", "ips", "-o", "@file.bin"},
         0,
         "",
         {"file.bin"}},
        {"--output and --undo-ips",
         {"apply-ips", "=lives.ips", "--rom", "=file.bin", "--output", "@file.bin", "--undo-ips",
          "@lives.ips"},
         0,
         "",
         {"file.bin", "lives.ips"}},
    };
    for (const MeetingRow& row : rows) {
        runMeetingRows({row}, "a share and a local folder", network, shared, local);
        fs::remove(shared / "file.bin", error);
        fs::remove(shared / "lives.ips", error);
    }
    SetCurrentDirectoryW(away.c_str());
    // The local folders, and those above them that are left empty, were made here.
    fs::remove_all(local, error);
    for (fs::path above = local.parent_path(); above != above.root_path();
         above = above.parent_path())
        fs::remove(above, error);
    if (underWine())
        fs::remove_all(shared, error);
}

// Past the classic limit the system's calls get the \\?\ form of the full path; below it the
// path as given, which the system resolves as the user meant.
void longPathsTakeTheLongForm()
{
    const std::string deep = utf8(longFolder()) + "\\file.bin";
    const std::string deepUnc = "\\\\server\\share\\" + std::string(300, 'n');
    struct Row {
        std::string path;
        std::wstring expected;
    };
    const Row rows[] = {
        {"file.bin", L"file.bin"},
        {"\\\\server\\share\\x.bin", L"\\\\server\\share\\x.bin"},
        {deep, L"\\\\?\\" + pathFromUtf8(deep).native()},
        {deep.substr(0, 2) + "/" + deep.substr(3), L"\\\\?\\" + pathFromUtf8(deep).native()},
        {deepUnc, L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'n')},
        {"\\\\?\\" + deep, L"\\\\?\\" + pathFromUtf8(deep).native()},
    };
    for (const Row& row : rows)
        CHECK2(windowsPath(row.path) == row.expected, row.path);
}

// Made absolute as Windows does it: never against the current drive's root for a network
// path or a \\?\ path.
void fullPathsAsWindowsMeansThem()
{
    const std::string here = utf8(fs::current_path());
    struct Row {
        std::string path;
        std::string expected;
    };
    const Row rows[] = {
        {"\\\\server\\share\\x.bin", "\\\\server\\share\\x.bin"},
        {"\\\\?\\UNC\\server\\share\\x.bin", "\\\\?\\UNC\\server\\share\\x.bin"},
        {"\\\\?\\D:\\roms\\x.bin", "\\\\?\\D:\\roms\\x.bin"},
        {"x.bin", here + "\\x.bin"},
        {"sub/../x.bin", here + "\\x.bin"},
        {here.substr(0, 2) + "x.bin", here + "\\x.bin"},
        {"\\x.bin", here.substr(0, 2) + "\\x.bin"},
    };
    for (const Row& row : rows)
        CHECK2(fullPath(row.path) == row.expected, row.path + " -> " + fullPath(row.path));
}

const WindowsCheck::Case kCases[] = {
    {"every-command-takes-every-path-form", everyCommandTakesEveryPathForm},
    {"outputs-meeting-an-input-in-another-form-are-refused",
     outputsMeetingAnInputInAnotherFormAreRefused},
    {"a-share-is-no-local-folder-of-the-same-tail", aShareIsNoLocalFolderOfTheSameTail},
    {"long-paths-take-the-long-form", longPathsTakeTheLongForm},
    {"full-paths-as-windows-means-them", fullPathsAsWindowsMeansThem},
};

} // namespace

int main()
{
    return WindowsCheck::runCases(kCases);
}
