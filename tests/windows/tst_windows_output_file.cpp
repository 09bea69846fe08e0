// The files vornic-patch writes besides the ROM (IPS, BPS and undo patches), on Windows
// itself: a temporary file renamed over the target by MoveFileExW, the ROM refused by what
// the system says it is rather than by its name, and names beyond ASCII. Runs on Windows, or
// under Wine in CI.
#include "files/read_whole_file.h"
#include "files/utf8_path.h"
#include "files/whole_file.h"
#include "tests/windows/windows_check.h"
#include "tests/windows/windows_files.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace VornicEditor;
using namespace WindowsCheck;

namespace
{

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kPatch{'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'};
const std::string kPatchText(kPatch.begin(), kPatch.end());
const std::string kRom(64, '\xAA');

// Every name in the folder, so that a stray temporary file shows.
std::vector<std::wstring> namesIn(const fs::path& folder)
{
    std::vector<std::wstring> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

// An existing file is replaced whole, under a name beyond ASCII too, and nothing else stays.
void replacesAnExistingFile()
{
    REQUIRE(writeFile("out.ips", std::string(1000, 'x')));
    const FileResult plain = writeWholeFile("out.ips", kPatch);
    CHECK2(plain.ok(), plain.error);
    CHECK(readFile("out.ips") == kPatchText);

    REQUIRE(fs::create_directory(kFolderBeyondAscii));
    const fs::path target = kFolderBeyondAscii / L"\u00FCber \u03A9.ips";
    const std::string targetUtf8 = kFolderBeyondAsciiUtf8 + "\\\xC3\xBC"
                                                            "ber \xCE\xA9.ips";
    REQUIRE(writeFile(target, "an older patch"));
    const FileResult beyondAscii = writeWholeFile(targetUtf8, kPatch);
    CHECK2(beyondAscii.ok(), beyondAscii.error);
    CHECK(readFile(target) == kPatchText);
    CHECK(namesIn(kFolderBeyondAscii) == std::vector<std::wstring>{target.filename().wstring()});
    CHECK(namesIn(".") == (std::vector<std::wstring>{kFolderBeyondAscii.wstring(), L"out.ips"}));

    // A new file, in a folder given with forward slashes.
    const FileResult fresh = writeWholeFile(kFolderBeyondAsciiUtf8 + "/new.ips", kPatch);
    CHECK2(fresh.ok(), fresh.error);
    CHECK(readFile(kFolderBeyondAscii / L"new.ips") == kPatchText);
}

// The ROM is never written over, whichever name leads to it: Windows ignores case, takes
// either separator and gives one file several names through hard links. A folder is no file
// to replace. Nothing is left behind by any of them.
void refusesTheRomAndFolders()
{
    REQUIRE(fs::create_directory(kFolderBeyondAscii));
    const fs::path rom = kFolderBeyondAscii / L"file.bin";
    const std::string romUtf8 = kFolderBeyondAsciiUtf8 + "\\file.bin";
    REQUIRE(writeFile(rom, kRom));
    REQUIRE(fs::create_directory("sub"));
    REQUIRE(fs::create_directory("folder.ips"));
    REQUIRE(CreateHardLinkW(L"link.bin", rom.c_str(), nullptr));

    struct Row {
        std::string target;
        std::string refusal;
    };
    // The ROM is named by its absolute path, as every message about it is.
    const std::string isTheRom =
        "it is the ROM image " + VornicEditor::utf8FromPath(fs::absolute(rom));
    const Row rows[] = {
        {romUtf8, isTheRom},
        {kFolderBeyondAsciiUtf8 + "/file.bin", isTheRom},
        {"sub\\..\\" + kFolderBeyondAsciiUtf8 + "\\FILE.BIN", isTheRom},
        {"link.bin", isTheRom},
        {"folder.ips", "it is not a regular file"},
    };
    const std::vector<std::wstring> before = namesIn(".");
    for (const Row& row : rows) {
        const FileResult result = writeWholeFile(row.target, kPatch, romUtf8);
        CHECK2(result.error == row.refusal, row.target + ": " + result.error);
    }
    CHECK(readFile(rom) == kRom);
    CHECK(fs::is_directory("folder.ips"));
    CHECK(namesIn(".") == before);
    CHECK(namesIn(kFolderBeyondAscii) == std::vector<std::wstring>{L"file.bin"});
}

// When the rename or the temporary file fails, the system's reason is told, an existing file
// stays as it was and no temporary file is left behind.
void failureLeavesNoTemporaryFile()
{
    REQUIRE(writeFile("held.ips", "an older patch"));
    const std::vector<std::wstring> before = namesIn(".");
    {
        // Another program has the file open and lets no one delete or rename it meanwhile.
        OtherHandle holder("held.ips", FILE_SHARE_READ | FILE_SHARE_WRITE);
        REQUIRE(holder.ok());
        const FileResult held = writeWholeFile("held.ips", kPatch);
        CHECK2(!held.ok(), "a file held without delete sharing was replaced");
    }
    CHECK(readFile("held.ips") == "an older patch");
    CHECK(namesIn(".") == before);
}

// Windows' words say only "Access denied" or "Sharing violation" of a patch or an output:
// each is followed by what the user can do about it, naming the file or folder by its full
// path. Outputs (an IPS or BPS patch, a patched copy, an undo patch) and the patches read all
// go through these two calls.
void errorsOfPatchesAndOutputsSayWhatToDo()
{
    const std::string here = VornicEditor::utf8FromPath(fs::current_path());
    REQUIRE(writeFile("held.ips", kPatchText));
    REQUIRE(writeFile("read-only.ips", kPatchText));
    REQUIRE(SetFileAttributesW(L"read-only.ips", FILE_ATTRIBUTE_READONLY));
    const std::string anotherProgram = windowsText(ERROR_SHARING_VIOLATION) +
                                       ": another program has the file open and lets no one "
                                       "else ";

    struct Row {
        const char* what;
        bool output;          // written whole, else read
        std::string path;     // as the user gives it
        DWORD share;          // how another program holds it; ~0: not at all
        std::string expected; // the reason the message gives
    };
    const Row rows[] = {
        {"an output in a folder that is not there", true, "no such folder\\out.ips", ~DWORD{0},
         windowsText(ERROR_FILE_NOT_FOUND) + ": the folder " + here +
             "\\no such folder does not exist"},
        // Windows says "Access denied" of a file that cannot be renamed over: the advice
        // tells why.
        {"an output another program holds", true, "held.ips", FILE_SHARE_READ | FILE_SHARE_WRITE,
         windowsText(ERROR_ACCESS_DENIED) + ": another program has the file open and lets no "
                                            "one replace it; close it there, then try again"},
        {"a read-only output", true, "read-only.ips", ~DWORD{0},
         windowsText(ERROR_ACCESS_DENIED) +
             ": the file is read-only; clear Read-only in its Properties (or run attrib -r \"" +
             here + "\\read-only.ips\"), then try again"},
        {"a patch another program holds", false, "held.ips", 0,
         anotherProgram + "read it; close it there, then try again"},
        {"a patch in a folder that is not there", false, "no such folder\\in.ips", ~DWORD{0},
         windowsText(ERROR_FILE_NOT_FOUND) + ": the folder " + here +
             "\\no such folder does not exist"},
    };
    for (const Row& row : rows) {
        const std::vector<std::wstring> before = namesIn(".");
        std::optional<OtherHandle> holder;
        if (row.share != ~DWORD{0}) {
            holder.emplace(VornicEditor::pathFromUtf8(row.path), row.share);
            REQUIRE(holder->ok());
        }
        const std::string error =
            row.output ? writeWholeFile(row.path, kPatch).error : readWholeFile(row.path).error;
        CHECK2(error == row.expected, std::string(row.what) + ": " + error);
        holder.reset();
        CHECK2(namesIn(".") == before, row.what);
        if (fs::exists(VornicEditor::pathFromUtf8(row.path)))
            CHECK2(readFile(VornicEditor::pathFromUtf8(row.path)) == kPatchText, row.what);
    }
    SetFileAttributesW(L"read-only.ips", FILE_ATTRIBUTE_NORMAL);
}

const WindowsCheck::Case kCases[] = {
    {"replaces-an-existing-file", replacesAnExistingFile},
    {"refuses-the-rom-and-folders", refusesTheRomAndFolders},
    {"failure-leaves-no-temporary-file", failureLeavesNoTemporaryFile},
    {"errors-of-patches-and-outputs-say-what-to-do", errorsOfPatchesAndOutputsSayWhatToDo},
};

} // namespace

int main()
{
    return WindowsCheck::runCases(kCases);
}
