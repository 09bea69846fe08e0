// The ROM writer on Windows itself: the system calls behind it (share mode, binary mode, the
// flush to the disk, UTF-16 names, the system's own error texts), which the Qt tests on Linux
// cannot reach. Runs on Windows, or under Wine in CI.
//
// More cases of the Windows code go into kCases at the bottom: one function each.
#include "files/utf8_path.h"
#include "rom/rom_writer.h"
#include "rom/write_access.h"
#include "tests/windows/windows_check.h"
#include "tests/windows/windows_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace VornicEditor;
using namespace WindowsCheck;

namespace
{

namespace fs = std::filesystem;

constexpr char kFill = '\xAA';

RomReport writeOne(const std::string& path, RomWrite write)
{
    RomWriteOptions options;
    options.path = path;
    return writeRom(std::span(&write, 1), options);
}

// The bytes land as given: no 0x0A becomes 0x0D 0x0A, no 0x1A ends the file, nothing grows.
void writesBytesUntranslated()
{
    struct Row {
        std::int32_t value, byteCount, offset;
        std::string expected; // the 16 bytes afterwards
    };
    const std::string fill(16, kFill);
    const auto with = [&fill](std::size_t at, std::string bytes) {
        return fill.substr(0, at) + bytes + fill.substr(at + bytes.size());
    };
    const Row rows[] = {
        {0x1234, 2, 4, with(4, "\x34\x12")},
        {0x1234, 1, 4, with(4, "\x34")},
        {0x0A, 1, 7, with(7, "\x0A")},
        {0x0A0D, 2, 0, with(0, "\x0D\x0A")},
        {0x1A, 1, 3, with(3, "\x1A")},
        {0x00FF, 2, 14, with(14, std::string("\xFF\x00", 2))},
        {0x78563412, 4, 12, with(12, "\x12\x34\x56\x78")},
    };
    for (const Row& row : rows) {
        REQUIRE(writeFile("file.bin", fill));
        const RomReport report = writeOne("file.bin", {row.value, row.byteCount, row.offset});
        CHECK2(report.ok(), report.message());
        CHECK2(readFile("file.bin") == row.expected, "value " + std::to_string(row.value));
    }

    // Through the single-write form, against the working directory's file.bin.
    REQUIRE(writeFile("file.bin", fill));
    CHECK(Write_Bytes(0x0A0A, 2, 15) == static_cast<int>(RomError::TooSmall));
    CHECK(Write_Bytes(0x0A0A, 2, 8) == 0);
    CHECK(readFile("file.bin") == with(8, "\x0A\x0A"));
}

// Another program may read and write the image while the writer has it open, and the writer
// opens it while another program has it open, as long as that one shares it.
void sharesTheFileWithOtherPrograms()
{
    REQUIRE(writeFile("file.bin", std::string(16, kFill)));

    FileIo& io = systemFileIo();
    const int fd = io.openExisting("file.bin");
    REQUIRE(fd >= 0);
    {
        OtherHandle other("file.bin", FILE_SHARE_READ | FILE_SHARE_WRITE);
        CHECK2(other.ok(), windowsText(GetLastError()));
        if (other.ok()) {
            CHECK(other.writeAt(2, "\x11\x22"));
            char seen[2] = {};
            CHECK(io.readAt(fd, seen, 2, 2) == 2 && seen[0] == '\x11' && seen[1] == '\x22');
            CHECK(io.writeAt(fd, "\x33", 1, 9) == 1);
            CHECK(other.readAt(9, 1) == "\x33");
        }
    }
    CHECK(io.close(fd) == 0);

    OtherHandle sharing("file.bin", FILE_SHARE_READ | FILE_SHARE_WRITE);
    REQUIRE(sharing.ok());
    const RomReport report = writeOne("file.bin", {0x44, 1, 5});
    CHECK2(report.ok(), report.message());
    CHECK(sharing.readAt(5, 1) == "\x44");
}

// A program that holds the image for itself alone keeps it whole, and the message says why.
void refusesAFileAnotherProgramHolds()
{
    const std::string fill(16, kFill);
    REQUIRE(writeFile("file.bin", fill));
    RomReport report;
    {
        OtherHandle exclusive("file.bin", 0);
        REQUIRE(exclusive.ok());
        report = writeOne("file.bin", {0x44, 1, 5});
    }
    CHECK(report.error == RomError::CannotOpen);
    CHECK(report.systemError == EBUSY);
    const std::string text = windowsText(ERROR_SHARING_VIOLATION);
    CHECK2(!text.empty() &&
               report.message() == "Cannot write file.bin:\n" + text +
                                       ": another program has the file open and lets no one else "
                                       "write it, as an emulator may; close it there, then try "
                                       "again.\nNothing was written.",
           report.message());
    CHECK(readFile("file.bin") == fill);
}

// The failures a user meets, each told in the system's words and leaving no file behind.
void tellsFailuresInTheSystemsWords()
{
    RomReport missing = writeOne("file.bin", {1, 1, 0});
    CHECK(missing.error == RomError::CannotOpen && missing.systemError == ENOENT);
    CHECK2(missing.message() == "Cannot write file.bin:\n" + windowsText(ERROR_FILE_NOT_FOUND) +
                                    ".\nNothing was written.",
           missing.message());
    CHECK(!fs::exists("file.bin"));
    // A folder that is not there is named, by its full path.
    const RomReport noFolder = writeOne("roms\\file.bin", {1, 1, 0});
    const std::string missingFolder = VornicEditor::utf8FromPath(fs::current_path() / "roms");
    CHECK2(noFolder.message() == "Cannot write roms\\file.bin:\n" +
                                     windowsText(ERROR_FILE_NOT_FOUND) + ": the folder " +
                                     missingFolder + " does not exist.\nNothing was written.",
           noFolder.message());

    const std::string fill(16, kFill);
    REQUIRE(writeFile("read-only.bin", fill));
    CHECK2(writeRefusalOf("read-only.bin").empty(), writeRefusalOf("read-only.bin"));
    REQUIRE(SetFileAttributesW(L"read-only.bin", FILE_ATTRIBUTE_READONLY));
    // What the Apply tooltip says, looked at by the attribute without opening the file.
    const std::string refusal = writeRefusalOf("read-only.bin");
    CHECK2(refusal == windowsText(ERROR_ACCESS_DENIED) +
                          ": the file is read-only; clear Read-only in its Properties (or run "
                          "attrib -r \"" +
                          VornicEditor::utf8FromPath(fs::current_path() / "read-only.bin") +
                          "\"), then try again.",
           refusal);
    // Wine lets root write a read-only file, as Linux does; Windows never does. The run as an
    // unprivileged user (as_unprivileged_wine_user.sh, which sets VORNIC_UNPRIVILEGED) must
    // meet the refusal; only root's may pass by.
    if (OtherHandle(L"read-only.bin", FILE_SHARE_READ | FILE_SHARE_WRITE).ok()) {
        CHECK2(std::getenv("VORNIC_UNPRIVILEGED") == nullptr,
               "an unprivileged user could open the read-only file for writing");
        std::printf("  passed the read-only file by: root may write it; the run as an "
                    "unprivileged user checks it\n");
    } else {
        const RomReport readOnly = writeOne("read-only.bin", {1, 1, 0});
        CHECK(readOnly.error == RomError::CannotOpen && readOnly.systemError == EACCES);
        CHECK2(readOnly.message().find("\n" + refusal + "\n") != std::string::npos,
               readOnly.message());
        CHECK2(readOnly.message().find(windowsText(ERROR_ACCESS_DENIED) +
                                       ": the file is read-only; clear Read-only in its "
                                       "Properties (or run attrib -r") != std::string::npos,
               readOnly.message());
        CHECK(readFile("read-only.bin") == fill);
    }
    SetFileAttributesW(L"read-only.bin", FILE_ATTRIBUTE_NORMAL);

    REQUIRE(fs::create_directory("folder.bin"));
    const RomReport folder = writeOne("folder.bin", {1, 1, 0});
    CHECK2(folder.error == RomError::CannotOpen && folder.systemError == EISDIR, folder.message());
    CHECK(fs::is_directory("folder.bin"));

    const RomReport notUtf8 = writeOne("file\xFF.bin", {1, 1, 0});
    CHECK(notUtf8.error == RomError::CannotOpen && notUtf8.systemError == EILSEQ);

    RomReport tooSmall = writeOne("read-only.bin", {1, 2, 15});
    CHECK(tooSmall.error == RomError::TooSmall);
    CHECK(fs::file_size("read-only.bin") == 16);
}

// A ROM in a folder whose name is not ASCII: the UTF-8 path reaches Windows as UTF-16.
void writesUnderANameBeyondAscii()
{
    const fs::path& folder = kFolderBeyondAscii;
    const std::string& folderUtf8 = kFolderBeyondAsciiUtf8;
    REQUIRE(fs::create_directory(folder));
    const std::string fill(16, kFill);
    REQUIRE(writeFile(folder / L"file.bin", fill));

    const RomReport report = writeOne(folderUtf8 + "/file.bin", {0x0102, 2, 6});
    CHECK2(report.ok(), report.message());
    CHECK(readFile(folder / L"file.bin") == fill.substr(0, 6) + "\x02\x01" + fill.substr(8));

    const RomReport missing = writeOne(folderUtf8 + "\\missing.bin", {1, 1, 0});
    CHECK(missing.error == RomError::CannotOpen && missing.systemError == ENOENT);
    CHECK(missing.message().rfind("Cannot write " + folderUtf8 + "\\missing.bin:\n", 0) == 0);

    // The working directory's file.bin, when the working directory has such a name.
    std::error_code error;
    fs::current_path(folder, error);
    REQUIRE(!error);
    CHECK(Write_Bytes(0x7F, 1, 0) == 0);
    CHECK(readFile("file.bin") == "\x7F" + fill.substr(1, 5) + "\x02\x01" + fill.substr(8));
}

// The flush reaches the system (FlushFileBuffers), and one that fails does not pass for done.
void syncsToTheDisk()
{
    REQUIRE(writeFile("file.bin", std::string(16, kFill)));
    FileIo& io = systemFileIo();
    const int fd = io.openExisting("file.bin");
    REQUIRE(fd >= 0);
    CHECK(io.writeAt(fd, "\x01", 1, 0) == 1);
    CHECK(io.sync(fd) == 0);
    CHECK(io.close(fd) == 0);
    // errno is not checked: Wine leaves it at 0 here, where Windows sets EBADF.
    CHECK(io.sync(fd) == -1);

    RomWriteOptions options;
    options.sync = true;
    const RomWrite write{0x02, 1, 1};
    const RomReport report = writeRom(std::span(&write, 1), options);
    CHECK2(report.ok(), report.message());
    CHECK(readFile("file.bin")->substr(0, 2) == "\x01\x02");
}

const WindowsCheck::Case kCases[] = {
    {"writes-bytes-untranslated", writesBytesUntranslated},
    {"shares-the-file-with-other-programs", sharesTheFileWithOtherPrograms},
    {"refuses-a-file-another-program-holds", refusesAFileAnotherProgramHolds},
    {"tells-failures-in-the-systems-words", tellsFailuresInTheSystemsWords},
    {"writes-under-a-name-beyond-ascii", writesUnderANameBeyondAscii},
    {"syncs-to-the-disk", syncsToTheDisk},
};

} // namespace

int main()
{
    return WindowsCheck::runCases(kCases);
}
