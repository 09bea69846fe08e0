// What every change to the ROM promises, on Windows itself: one change at a time through
// LockFileEx, a lock that stands in no other program's way, and a rollback journal that
// goes once a change is done and puts back what an interrupted one left, by the volume
// serial number and file index that name the ROM there. Runs on Windows, or under Wine in CI.
#include "rom/rom_journal.h"
#include "rom/rom_writer.h"
#include "tests/support/journal_builder.h"
#include "tests/windows/windows_check.h"
#include "tests/windows/windows_files.h"

#include <cerrno>
#include <string>
#include <vector>

using namespace VornicEditor;
using namespace WindowsCheck;

namespace
{

namespace fs = std::filesystem;

constexpr char kFill = '\xAA';

std::string with(std::string bytes, std::size_t at, const std::string& changed)
{
    return bytes.replace(at, changed.size(), changed);
}

RomReport change(const std::string& path, const std::vector<RomWrite>& writes,
                 int lockWaitMilliseconds = 2000)
{
    RomWriteOptions options;
    options.path = path;
    options.lockWaitMilliseconds = lockWaitMilliseconds;
    return writeRom(writes, options);
}

// A second writer waits for the lock and then gives up with the reason, writing nothing. The
// lock keeps out writers only: meanwhile another program reads and writes every byte, the
// first and the last included.
void secondWriterGivesUpAndOthersKeepAccess()
{
    const std::string fill(16, kFill);
    REQUIRE(writeFile("file.bin", fill));
    FileIo& io = systemFileIo();
    // Another editor in the middle of a change holds the lock on its own handle.
    const int holder = io.openExisting("file.bin");
    REQUIRE(holder >= 0);
    REQUIRE(io.tryLock(holder) == 0);

    const int second = io.openExisting("file.bin");
    CHECK(second >= 0);
    errno = 0;
    CHECK(io.tryLock(second) == -1 && errno == EAGAIN);
    CHECK(io.close(second) == 0);

    const RomReport refused = change("file.bin", {{0x55, 1, 3}}, 100);
    CHECK(refused.error == RomError::Busy);
    CHECK2(refused.message() == "Cannot write file.bin:\nAnother program is changing the file. "
                                "Try again once it is done.\nNothing was written.",
           refused.message());
    CHECK(readFile("file.bin") == fill);
    CHECK(!fs::exists("file.bin-journal"));

    std::string expected = fill;
    {
        OtherHandle other("file.bin", FILE_SHARE_READ | FILE_SHARE_WRITE);
        REQUIRE(other.ok());
        CHECK(other.readAt(0, 64) == fill);
        CHECK(other.writeAt(0, "\x01") && other.writeAt(15, "\x0F"));
        expected = with(with(expected, 0, "\x01"), 15, "\x0F");
        CHECK(other.readAt(0, 64) == expected);
    }
    CHECK(io.writeAt(holder, "\x77", 1, 7) == 1);
    expected = with(expected, 7, "\x77");

    // Closing the handle ends the lock: the next change goes through at once.
    CHECK(io.close(holder) == 0);
    const RomReport after = change("file.bin", {{0x55, 1, 3}}, 0);
    CHECK2(after.ok(), after.message());
    CHECK(readFile("file.bin") == with(expected, 3, "\x55"));
}

// A change leaves no journal behind; the journal an interrupted change left is rolled back
// by the next change, which says so; one that names another file is left alone and the
// change refused. All in a folder whose name is not ASCII.
void journalInAFolderBeyondAscii()
{
    REQUIRE(fs::create_directory(kFolderBeyondAscii));
    const fs::path rom = kFolderBeyondAscii / L"file.bin";
    const fs::path journalFile = kFolderBeyondAscii / L"file.bin-journal";
    const std::string romUtf8 = kFolderBeyondAsciiUtf8 + "\\file.bin";
    const std::string fill(16, kFill);
    REQUIRE(writeFile(rom, fill));

    const RomReport plain = change(romUtf8, {{0x0102, 2, 2}, {0x03, 1, 9}});
    CHECK2(plain.ok() && plain.notices().empty(), plain.message());
    CHECK(readFile(rom) == with(with(fill, 2, "\x02\x01"), 9, "\x03"));
    CHECK(!fs::exists(journalFile));

    // As a crash left it: the first of two writes landed, the journal holds both old ranges.
    const std::string halfDone = with(fill, 2, "\x2C\x01");
    REQUIRE(writeFile(rom, halfDone));
    RomFileStatus status;
    REQUIRE(systemFileIo().statusOfPath(romUtf8, status) == 0);
    CHECK(status.inode != 0);
    const auto journalOf = [&fill](RomIdentity identity) {
        return VornicTest::journalFileBytes(
            VornicTest::journalOf(identity, {{2, {0xAA, 0xAA}, {0x2C, 0x01}},
                                             {12, {static_cast<std::uint8_t>(kFill)}, {0x99}}}));
    };

    RomIdentity someoneElses = identityOf(status);
    ++someoneElses.inode;
    REQUIRE(writeFile(journalFile, journalOf(someoneElses)));
    const RomReport refused = change(romUtf8, {{0x07, 1, 14}});
    CHECK(refused.error == RomError::ForeignJournal);
    CHECK2(refused.message().find(romUtf8 + "-journal, beside it, belongs to another file, or "
                                            "to this one at another size") != std::string::npos,
           refused.message());
    CHECK(readFile(rom) == halfDone);
    CHECK(readFile(journalFile) == journalOf(someoneElses));

    REQUIRE(writeFile(journalFile, journalOf(identityOf(status))));
    const RomReport recovered = change(romUtf8, {{0x07, 1, 14}});
    CHECK2(recovered.ok(), recovered.message());
    CHECK(recovered.journal == JournalFound::Recovered);
    const std::vector<std::string> notices = recovered.notices();
    CHECK2(notices.size() == 1 && notices[0] == "An earlier change to " + romUtf8 +
                                                    " was interrupted; its old bytes were put "
                                                    "back from " +
                                                    romUtf8 + "-journal before this change.",
           notices.empty() ? std::string() : notices[0]);
    CHECK(readFile(rom) == with(fill, 14, "\x07"));
    CHECK(!fs::exists(journalFile));
}

// A ROM folder copied elsewhere with the journal of its interrupted change, as to a USB
// stick or another PC: the copy has another file index, and its bytes alone say that the
// change is put back there. A journal of the format without the ROM's CRC-32 still needs the
// file it was made for.
void journalCarriedWithItsRom()
{
    REQUIRE(fs::create_directory("home"));
    const std::string fill(16, kFill);
    const std::string halfDone = with(fill, 2, "\x2C\x01");
    REQUIRE(writeFile("home\\file.bin", halfDone));
    RomFileStatus status;
    REQUIRE(systemFileIo().statusOfPath("home\\file.bin", status) == 0);
    const Journal journal = VornicTest::journalOf(
        identityOf(status),
        {{2, {0xAA, 0xAA}, {0x2C, 0x01}}, {12, {static_cast<std::uint8_t>(kFill)}, {0x99}}});
    for (const bool withChecksum : {false, true}) {
        const std::string bytes = VornicTest::journalFileBytes(
            withChecksum ? VornicTest::withRomChecksum(journal, "home\\file.bin") : journal);
        REQUIRE(writeFile("home\\file.bin-journal", bytes));
        std::error_code error;
        fs::remove_all("carried", error);
        fs::copy("home", "carried", error);
        REQUIRE(!error);

        const RomReport report = change("carried\\file.bin", {{0x07, 1, 14}});
        if (withChecksum) {
            CHECK2(report.ok() && report.journal == JournalFound::Recovered, report.message());
            CHECK(readFile("carried\\file.bin") == with(fill, 14, "\x07"));
            CHECK(!fs::exists("carried\\file.bin-journal"));
        } else {
            CHECK2(report.error == RomError::ForeignJournal, report.message());
            CHECK(readFile("carried\\file.bin") == halfDone);
            CHECK(readFile("carried\\file.bin-journal") == bytes);
        }
    }
}

const WindowsCheck::Case kCases[] = {
    {"second-writer-gives-up-and-others-keep-access", secondWriterGivesUpAndOthersKeepAccess},
    {"journal-in-a-folder-beyond-ascii", journalInAFolderBeyondAscii},
    {"journal-carried-with-its-rom", journalCarriedWithItsRom},
};

} // namespace

int main()
{
    return WindowsCheck::runCases(kCases);
}
