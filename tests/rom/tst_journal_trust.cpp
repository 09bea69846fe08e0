// What a change makes of what it finds under the journal's name: a journal put back only
// when the ROM holds what the interrupted change can leave, torn journals told from foreign
// files, and journals trusted only for their owner and bits. Then the writer's own steps
// that a careless change would get wrong while every file still ends up right.
#include "rom/rom_journal.h"
#include "rom/rom_writer.h"
#include "tests/support/journal_builder.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/unprivileged.h"

#include <QtTest>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace VornicEditor;
using VornicTest::FaultyFileIo;
using VornicTest::journalOf;
using VornicTest::readFile;
using VornicTest::withRomChecksum;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;
using Call = FaultyFileIo::Call;

namespace
{

// Writes this far apart are read, journaled and written with a call each.
constexpr int kApart = 100;

QByteArray romBefore()
{
    QByteArray rom(64, '\0');
    for (int i = 0; i < rom.size(); ++i)
        rom[i] = static_cast<char>(i * 7 + 1);
    return rom;
}

// A user number nobody on the test machine runs as.
constexpr std::uint32_t kAnotherUser = 4242;

std::uint8_t at(const QByteArray& bytes, int offset)
{
    return static_cast<std::uint8_t>(bytes[offset]);
}

QByteArray bytesOfFile(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes);
}

RomIdentity identityOfFile(const QString& name)
{
    RomFileStatus status;
    systemFileIo().statusOfPath(name.toStdString(), status);
    return identityOf(status);
}

// A change of two ranges, 8..9 to FF FF and 20 to 77, cut short after its first range: the
// ROM as it left it, and its journal.
QByteArray halfDoneRom()
{
    return QByteArray(romBefore()).replace(8, 2, "\xFF\xFF");
}

Journal journalOfTheHalfDoneChange(const RomIdentity& rom)
{
    const QByteArray old = romBefore();
    return journalOf(rom,
                     {{8, {at(old, 8), at(old, 9)}, {0xFF, 0xFF}}, {20, {at(old, 20)}, {0x77}}});
}

// A journal's bytes, edited, with its declared length and its checksum made right again, as
// a forger would: only its structure can then tell.
std::string resealed(std::string journal)
{
    const auto put = [&journal](std::size_t at, std::uint64_t value) {
        for (int i = 0; i < 8; ++i)
            journal[at + std::size_t(i)] = static_cast<char>(value >> (8 * i));
    };
    put(8, journal.size());
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (std::size_t i = 0; i + 8 < journal.size(); ++i) {
        hash ^= static_cast<std::uint8_t>(journal[i]);
        hash *= 0x100000001B3u;
    }
    put(journal.size() - 8, hash);
    return journal;
}

// What a later change finds; the ROM and the journal's name as the kind says. Gives the
// file's bytes under the name, where it is a file.
QByteArray leave(const QString& kind)
{
    writeFile("file.bin", kind == "change not begun" ? romBefore() : halfDoneRom());
    const RomIdentity rom = identityOfFile("file.bin");
    std::string journal = VornicTest::journalFileBytes(journalOfTheHalfDoneChange(rom));
    if (kind == "restored backup") {
        // cp backup.bin file.bin: the same file, its size and inode, other bytes.
        QByteArray backup = romBefore();
        backup[8] = '\x42';
        writeFile("file.bin", backup);
    } else if (kind == "backup differing in a later range") {
        // J2 over every cluster: the first range as the crash may leave it, the second not.
        QByteArray backup = halfDoneRom();
        backup[20] = '\x42';
        writeFile("file.bin", backup);
    } else if (kind == "first sector lost") {
        journal.insert(0, 512, '\0');
    } else if (kind == "longer than declared") {
        journal += '\0';
    } else if (kind == "a range of length 0") {
        const QByteArray old = romBefore();
        journal = VornicTest::journalFileBytes(
            journalOf(rom, {{8, {at(old, 8), at(old, 9)}, {0xFF, 0xFF}},
                            {20, {at(old, 20)}, {0x77}},
                            {30, {}, {}}}));
    } else if (kind == "bytes between the last range and the checksum") {
        journal = resealed(journal.insert(journal.size() - 8, 1, '\x01'));
    } else if (kind == "earlier format, checksum fails") {
        const QByteArray old = romBefore();
        journal = VornicTest::earlierFormatJournal(rom, {{8, {at(old, 8)}, {}}});
        journal[8 + 24 + 4 + 4] ^= 0x01;
    } else if (kind == "checksum fails") {
        journal[48 + 16] ^= 0x01; // the first range's first old byte
    } else if (kind == "a range's length lost to zeros") {
        // A piece of a long journal the crash kept the size of but not the bytes: its
        // structure is broken too, and the checksum says so first.
        std::fill_n(journal.begin() + 48 + 8, 8, '\0');
    } else if (kind.startsWith("today's format")) {
        // As a change makes it today: the ROM's CRC-32, and a CRC-32 as its own checksum.
        writeFile("file.bin", romBefore());
        Journal today = VornicTest::withRomChecksum(journalOfTheHalfDoneChange(rom), "file.bin");
        today.version = 4;
        journal = VornicTest::journalFileBytes(today);
        writeFile("file.bin", halfDoneRom());
        if (kind.endsWith("checksum fails"))
            journal[52 + 16] ^= 0x01; // the first range's first old byte
    } else if (kind == "zero-filled") {
        journal.assign(journal.size(), '\0');
    } else if (kind == "header prefix") {
        journal.resize(20);
    } else if (kind == "declared length not all there") {
        journal.resize(journal.size() - 3);
    } else if (kind == "seven bytes of the user's") {
        journal = "notes\n\n";
    } else if (kind == "overlapping, different old bytes") {
        journal = VornicTest::journalFileBytes(
            journalOf(rom, {{8, {1, 2}, {0xFF, 0xFF}}, {9, {3}, {0xFF}}}));
    } else if (kind == "another file of the same size") {
        RomIdentity other = rom;
        ++other.inode;
        journal = VornicTest::journalFileBytes(journalOfTheHalfDoneChange(other));
    } else if (kind == "earlier format, an entry of 4 bytes") {
        const QByteArray old = romBefore();
        journal = VornicTest::earlierFormatJournal(
            rom, {{8, {at(old, 8), at(old, 9), at(old, 10), at(old, 11)}, {}}});
    } else if (kind == "earlier format, an entry of no bytes") {
        journal = VornicTest::earlierFormatJournal(rom, {{8, {}, {}}});
    } else if (kind == "earlier format, a negative offset") {
        journal = VornicTest::earlierFormatJournal(rom, {{-1, {1}, {}}});
    } else if (kind == "earlier format") {
        const QByteArray old = romBefore();
        journal = VornicTest::earlierFormatJournal(
            rom, {{8, {at(old, 8)}, {}}, {9, {at(old, 9)}, {}}, {20, {at(old, 20)}, {}}});
    }
#ifdef Q_OS_UNIX
    if (kind == "dangling symbolic link") {
        QFile::link("nowhere", "file.bin-journal");
        return {};
    }
    if (kind == "symbolic link to a whole journal") {
        writeFile("elsewhere", bytesOfFile(journal));
        QFile::link("elsewhere", "file.bin-journal");
        return {};
    }
#endif
    writeFile("file.bin-journal", bytesOfFile(journal));
#ifdef Q_OS_UNIX
    ::chmod("file.bin-journal", kind == "writable by its group" ? 0664 : 0600);
    if (kind == "hard link beside it")
        ::link("file.bin-journal", "kept-link");
#endif
    return bytesOfFile(journal);
}

} // namespace

class TestJournalTrust final : public QObject
{
    Q_OBJECT

private slots:
    void journalFound_data();
    void journalFound();
    void journalIsPrivateWhateverTheUmask();
    void dryRunAndRecoverSayWhatTheChangeWould();
    void bytesBeforeAreReadAfterTheRecovery();
    void shortReadsAreCarriedOn_data();
    void shortReadsAreCarriedOn();
    void putBackBytesAreCompared();
    void romReplacedUnderItsNameIsNoticed();
    void unsyncableFolderKeepsTheJournal_data();
    void unsyncableFolderKeepsTheJournal();
    void largeChangesAreJournaledAndRead_data();
    void largeChangesAreJournaledAndRead();
    void killedChangeOf200000WritesIsRecovered();
    void refusedBeforeTheFirstByte_data();
    void refusedBeforeTheFirstByte();
    void writesOverTheirOwnBytesAreJournaledOnce();
    void unreadableJournalOfTheUsersIsToldUnread();
    void unreadableJournalOfAnotherUserIsNotDiscarded();
    void discardLeavesTheRomOwnersFileThatIsNoJournal_data();
    void discardLeavesTheRomOwnersFileThatIsNoJournal();
    void dryRunOfARomThatCannotBeWrittenTellsTheJournalFirst_data();
    void dryRunOfARomThatCannotBeWrittenTellsTheJournalFirst();
    void journalCarriedWithItsRom_data();
    void journalCarriedWithItsRom();
};

void TestJournalTrust::journalFound_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("romAs"); // "before", "half done", "backup"
    QTest::addColumn<bool>("journalStays");
    QTest::addColumn<QString>("message"); // part of the message or the notices

    const auto e = [](RomError error) { return static_cast<int>(error); };
    const int none = e(RomError::None);
    const int foreign = e(RomError::ForeignJournal);
    QTest::newRow("whole journal, ROM as the crash left it")
        << "whole" << none << "before" << false << "its old bytes were put back";
    QTest::newRow("whole journal, no byte of the ROM moved yet")
        << "change not begun" << none << "before" << false << "its old bytes were put back";
    QTest::newRow("a backup copied over the ROM since")
        << "restored backup" << e(RomError::RomChangedSince) << "backup" << true
        << "changed after the interrupted change";
    QTest::newRow("a read error while the ranges are checked: told as such")
        << "read error during the check" << e(RomError::RecoveryFailed) << "half done" << true
        << "Reading file.bin to check file.bin-journal, left by an interrupted change, failed: " +
               QString::fromStdString(systemErrorText(EIO));
    QTest::newRow("a backup that differs in a later range only")
        << "backup differing in a later range" << e(RomError::RomChangedSince) << "as left" << true
        << "changed after the interrupted change";
    QTest::newRow("first sector lost to zeros: torn")
        << "first sector lost" << none << "half done" << false << "was deleted";
    QTest::newRow("longer than its declared length: foreign")
        << "longer than declared" << foreign << "half done" << true
        << "is no journal of this program";
    QTest::newRow("a range of length 0: foreign") << "a range of length 0" << foreign << "half done"
                                                  << true << "is no journal of this program";
    QTest::newRow("bytes between the last range and the checksum: foreign")
        << "bytes between the last range and the checksum" << foreign << "half done" << true
        << "is no journal of this program";
    QTest::newRow("the earliest format with a failing checksum: torn")
        << "earlier format, checksum fails" << none << "half done" << false << "was deleted";
#ifdef Q_OS_UNIX
    QTest::newRow("a hard link beside it: foreign")
        << "hard link beside it" << foreign << "half done" << true << "has another name as well";
#endif
    QTest::newRow("checksum fails: torn")
        << "checksum fails" << none << "half done" << false << "was deleted";
    QTest::newRow("today's format, whole")
        << "today's format" << none << "before" << false << "its old bytes were put back";
    QTest::newRow("today's format, checksum fails: torn")
        << "today's format, checksum fails" << none << "half done" << false << "was deleted";
    QTest::newRow("a range's length lost to zeros: torn, not foreign")
        << "a range's length lost to zeros" << none << "half done" << false << "was deleted";
    QTest::newRow("zero bytes only: torn")
        << "zero-filled" << none << "half done" << false << "was deleted";
    QTest::newRow("a prefix of the header: torn")
        << "header prefix" << none << "half done" << false << "was deleted";
    QTest::newRow("declared length not all there: torn")
        << "declared length not all there" << none << "half done" << false << "was deleted";
    QTest::newRow("seven bytes of the user's own: foreign")
        << "seven bytes of the user's" << foreign << "half done" << true
        << "is no journal of this program";
    QTest::newRow("overlapping ranges that disagree: foreign")
        << "overlapping, different old bytes" << foreign << "half done" << true
        << "overlapping ranges with different old bytes";
    QTest::newRow("another file of the same size: foreign")
        << "another file of the same size" << foreign << "half done" << true
        << "belongs to another file";
    QTest::newRow("the earlier format: left for recover")
        << "earlier format" << e(RomError::EarlierJournal) << "half done" << true
        << "vornic-patch recover puts its old bytes back";
    QTest::newRow("the earlier format with an entry of 4 bytes, its longest: left for recover")
        << "earlier format, an entry of 4 bytes" << e(RomError::EarlierJournal) << "half done"
        << true << "vornic-patch recover puts its old bytes back";
    QTest::newRow("the earlier format with an entry of no bytes: foreign")
        << "earlier format, an entry of no bytes" << foreign << "half done" << true
        << "is no journal of this program";
    QTest::newRow("the earlier format with a negative offset: foreign")
        << "earlier format, a negative offset" << foreign << "half done" << true
        << "is no journal of this program";
#ifdef Q_OS_UNIX
    QTest::newRow("a dangling symbolic link: foreign, never unprotected")
        << "dangling symbolic link" << foreign << "half done" << true << "is a symbolic link";
    QTest::newRow("a symbolic link to a whole journal: foreign")
        << "symbolic link to a whole journal" << foreign << "half done" << true
        << "is a symbolic link";
    QTest::newRow("writable by its group: foreign")
        << "writable by its group" << foreign << "half done" << true
        << "can be written by other users than its owner";
    QTest::newRow("another user's: foreign")
        << "another user's" << foreign << "half done" << true << "belongs to the user";
    // The ROM is another user's, shared with this one: the journal of either is trusted.
    QTest::newRow("the user's own, beside another user's ROM: trusted")
        << "own, beside another user's ROM" << none << "before" << false
        << "its old bytes were put back";
    QTest::newRow("the ROM owner's, beside the ROM: trusted")
        << "the ROM owner's" << none << "before" << false << "its old bytes were put back";
    // Planted with mode 0600, so that this user cannot even open it: still theirs, not ours.
    QTest::newRow("another user's that cannot be read: foreign")
        << "another user's, unreadable" << foreign << "half done" << true << "belongs to the user";
#endif
}

void TestJournalTrust::journalFound()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    QFETCH(QString, romAs);
    QFETCH(bool, journalStays);
    QFETCH(QString, message);
    WorkingDirectory dir;
    const QByteArray journal = leave(kind);
    const QByteArray romFound = *readFile("file.bin");

    const bool unreadable = kind == "another user's, unreadable";
    const bool readError = kind == "read error during the check";
    FaultyFileIo io(unreadable  ? Call::OpenNoFollow
                    : readError ? Call::Read
                                : Call::None,
                    0, unreadable ? EACCES : EIO);
    if (readError)
        io.failOnlyOn = "file.bin"; // the ROM's first read: its ranges, for rule J2
    // Another local user, neither the one who runs this nor the ROM's owner.
    if (kind.startsWith("another user's"))
        io.adjustStatus = [](const std::string& name, RomFileStatus& status) {
            if (name.ends_with("-journal"))
                status.owner = kAnotherUser;
        };
    // The ROM another user's; the journal this user's, or the ROM owner's.
    if (kind == "own, beside another user's ROM" || kind == "the ROM owner's")
        io.adjustStatus = [kind](const std::string& name, RomFileStatus& status) {
            if (!name.ends_with("-journal") || kind == "the ROM owner's")
                status.owner = kAnotherUser;
        };
    const RomWrite write{0x11, 1, 40};
    const RomReport report = writeRom(std::span(&write, 1), {.io = &io});

    const QString text = QString::fromStdString(report.message() + report.noticeText());
    QVERIFY2(text.contains(message), qPrintable(text));
    QCOMPARE(static_cast<int>(report.error), error);
    if (!report.ok()) {
        // Every refusal about a journal names both files and the way out.
        QVERIFY2(text.contains("file.bin-journal") && text.contains("Cannot write file.bin") &&
                     text.contains("vornic-patch recover"),
                 qPrintable(text));
        QVERIFY(text.contains("Nothing was written"));
    }
    QCOMPARE(QFileInfo::exists("file.bin-journal") || QFileInfo("file.bin-journal").isSymLink(),
             journalStays);
    if (journalStays && !journal.isEmpty())
        QCOMPARE(*readFile("file.bin-journal"), journal);
    QByteArray expected = romAs == "before" ? romBefore() : romFound;
    if (report.ok())
        expected[40] = '\x11';
    QCOMPARE(*readFile("file.bin"), expected);
}

void TestJournalTrust::journalIsPrivateWhateverTheUmask()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows keeps no permission bits");
#else
    WorkingDirectory dir;
    writeFile("file.bin", romBefore());
    // Writes fail for good, so the journal stays to be looked at.
    for (const mode_t mask : {mode_t(0), mode_t(0277)}) {
        const mode_t previous = ::umask(mask);
        FaultyFileIo io(Call::Write, 1, EIO, true);
        const RomWrite write{0x11, 1, 40};
        const RomReport report = writeRom(std::span(&write, 1), {.io = &io});
        ::umask(previous);
        QVERIFY(report.journalKept);
        struct stat st {
        };
        QCOMPARE(::stat("file.bin-journal", &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QVERIFY(QFile::remove("file.bin-journal"));
        writeFile("file.bin", romBefore());
    }
#endif
}

void TestJournalTrust::dryRunAndRecoverSayWhatTheChangeWould()
{
    WorkingDirectory dir;
    leave("restored backup");
    const QByteArray backup = *readFile("file.bin");
    const RomWrite write{0x11, 1, 40};
    const RomReport looked = writeRom(std::span(&write, 1), {.dryRun = true});
    QVERIFY(looked.ok());
    QCOMPARE(looked.wouldFail, RomError::RomChangedSince);
    QVERIFY2(looked.noticeText().find("A real change would be refused") != std::string::npos,
             looked.noticeText().c_str());
    QCOMPARE(lookAtJournal().wouldFail, RomError::RomChangedSince);

    // recover is refused alike; --discard lets the user keep the backup.
    QCOMPARE(recoverRom().error, RomError::RomChangedSince);
    const RomReport discarded = discardJournal();
    QVERIFY2(discarded.ok(), discarded.message().c_str());
    QCOMPARE(discarded.journal, JournalFound::Discarded);
    QCOMPARE(discarded.journalHeld->ranges.size(), std::size_t(2));
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
    QCOMPARE(*readFile("file.bin"), backup);

    // The earlier format: refused by a change, put back by recover on the user's word.
    leave("earlier format");
    QCOMPARE(writeRom(std::span(&write, 1)).error, RomError::EarlierJournal);
    const RomReport recovered = recoverRom();
    QVERIFY2(recovered.ok(), recovered.message().c_str());
    QCOMPARE(recovered.journal, JournalFound::Recovered);
    QCOMPARE(*readFile("file.bin"), romBefore());
    QVERIFY(!QFileInfo::exists("file.bin-journal"));

    // Any regular file of the user's goes on request, after saying what it held; anything
    // else under the name stays.
    leave("seven bytes of the user's");
    const RomReport notes = discardJournal();
    QVERIFY2(notes.ok(), notes.message().c_str());
    QCOMPARE(notes.journal, JournalFound::Discarded);
    QCOMPARE(notes.journalTrouble, JournalTrouble::NotOurFormat);
    QCOMPARE(notes.journalFileSize, 7);
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
    QVERIFY(QDir().mkdir("file.bin-journal"));
    QCOMPARE(discardJournal().error, RomError::ForeignJournal);
    QVERIFY(QFileInfo("file.bin-journal").isDir());
}

void TestJournalTrust::bytesBeforeAreReadAfterTheRecovery()
{
    WorkingDirectory dir;
    leave("whole");
    const RomWrite write{0x1234, 2, 8};
    const RomReport report = writeRom(std::span(&write, 1));
    QVERIFY2(report.ok(), report.message().c_str());
    // What the change replaced is the ROM's own, not the interrupted change's FF FF.
    QCOMPARE(report.changes.at(0).before[0], at(romBefore(), 8));
    QCOMPARE(report.changes.at(0).before[1], at(romBefore(), 9));
}

void TestJournalTrust::shortReadsAreCarriedOn_data()
{
    QTest::addColumn<QString>("journal"); // "none" or "whole"
    QTest::newRow("the bytes before a change") << "none";
    QTest::newRow("a journal found") << "whole";
}

void TestJournalTrust::shortReadsAreCarriedOn()
{
    QFETCH(QString, journal);
    WorkingDirectory dir;
    if (journal == "none")
        writeFile("file.bin", romBefore());
    else
        leave(journal);

    // The first read of all (the journal's, or the ROM's bytes) gives one byte only.
    FaultyFileIo io(Call::Read, 0);
    io.partial = FaultyFileIo::Partial::Short;
    io.partialBytes = 1;
    const std::vector<RomWrite> writes{{0x1234, 2, 8}, {0x77, 1, 20}};
    const RomReport report = writeRom(writes, {.io = &io});

    QVERIFY2(report.ok(), report.message().c_str());
    QCOMPARE(report.changes.at(0).before[0], at(romBefore(), 8));
    QCOMPARE(report.changes.at(0).before[1], at(romBefore(), 9));
    QCOMPARE(report.changes.at(1).before[0], at(romBefore(), 20));
    QCOMPARE(*readFile("file.bin"),
             QByteArray(romBefore()).replace(8, 2, "\x34\x12").replace(20, 1, "\x77"));
}

void TestJournalTrust::putBackBytesAreCompared()
{
    WorkingDirectory dir;
    // Large enough for the two writes to be written with a call each.
    writeFile("file.bin", romBefore().repeated(16));
    // The second ROM write fails; while its bytes go back, another program writes the first
    // range again, just before the put-back bytes are read back.
    FaultyFileIo io(Call::Write, 2, EIO);
    io.hookAtCall = 0;
    io.hook = [&io] {
        if (io.log.count("write file.bin") == 4 && io.log.last() == "sync file.bin") {
            QFile file("file.bin");
            if (file.open(QIODevice::ReadWrite) && file.seek(8))
                file.write("\x55", 1);
        } else {
            ++io.hookAtCall;
        }
    };
    const std::vector<RomWrite> writes{{0x1234, 2, 8}, {0x77, 1, 1000}};
    const RomReport report = writeRom(writes, {.io = &io});

    QCOMPARE(report.error, RomError::WriteFailed);
    QVERIFY(!report.restored);
    QVERIFY(report.journalKept);
    QVERIFY(QFileInfo::exists("file.bin-journal"));
}

void TestJournalTrust::romReplacedUnderItsNameIsNoticed()
{
    WorkingDirectory dir;
    writeFile("file.bin", romBefore());
    writeFile("other.bin", romBefore());
    // Another program renames a file of the same size over the ROM after the first write.
    FaultyFileIo io;
    io.onceAfterWrites(1, "file.bin", [] { QVERIFY(std::rename("other.bin", "file.bin") == 0); });
    const std::vector<RomWrite> writes{{0x1234, 2, 8}, {0x77, 1, 20}};
    const RomReport report = writeRom(writes, {.io = &io});

    QCOMPARE(report.error, RomError::FileChanged);
    QVERIFY(QString::fromStdString(report.message()).contains("replaced the file"));
    // The file now under the name was never written.
    QCOMPARE(*readFile("file.bin"), romBefore());
}

// A file system that cannot flush folders at all still keeps the journal, whichever way it
// says so; written files other than the ROM take the same errno values (tst_cli_whole_file).
void TestJournalTrust::unsyncableFolderKeepsTheJournal_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("EINVAL") << EINVAL;
    QTest::newRow("ENOTSUP") << ENOTSUP;
    if (EOPNOTSUPP != ENOTSUP)
        QTest::newRow("EOPNOTSUPP") << EOPNOTSUPP;
}

void TestJournalTrust::unsyncableFolderKeepsTheJournal()
{
    QFETCH(int, error);
    WorkingDirectory dir;
    writeFile("file.bin", romBefore());
    FaultyFileIo io(Call::SyncDirectory, 0, error, true);
    const RomWrite write{0x11, 1, 40};
    const RomReport report = writeRom(std::span(&write, 1), {.io = &io});

    QVERIFY2(report.ok(), report.message().c_str());
    QCOMPARE(report.unprotectedError, 0);
    QVERIFY(report.notices().empty());
    const qsizetype created = io.log.indexOf("create file.bin-journal");
    QVERIFY(created >= 0 && created < io.log.indexOf("write file.bin"));
}

void TestJournalTrust::largeChangesAreJournaledAndRead_data()
{
    // The journal's size in ranges: the earlier reader stopped at 1 MiB, about 116,500 writes.
    // Each write lies far enough from the next to be a range of its own.
    QTest::addColumn<int>("ranges");
    QTest::addColumn<int>("length");
    QTest::newRow("116,000 writes, at the earlier reader's 1 MiB") << 116'000 << 1;
    QTest::newRow("200,000 writes, well past it") << 200'000 << 1;
    QTest::newRow("long ranges") << 16 << 65'535;
}

void TestJournalTrust::largeChangesAreJournaledAndRead()
{
    QFETCH(int, ranges);
    QFETCH(int, length);
    WorkingDirectory dir;
    const int stride = length + kApart;
    const int size = ranges * stride;
    QByteArray before(size, '\0');
    for (int i = 0; i < size; ++i)
        before[i] = static_cast<char>(i % 251);
    writeFile("file.bin", before);
    // One stretch in each stride changes; the writes stop for good after half of them landed.
    std::vector<std::vector<std::uint8_t>> data(
        static_cast<std::size_t>(ranges), std::vector<std::uint8_t>(std::size_t(length), 0xA5));
    std::vector<RomBytes> writes;
    writes.reserve(std::size_t(ranges));
    for (int i = 0; i < ranges; ++i)
        writes.push_back({i * stride, data[static_cast<std::size_t>(i)]});
    FaultyFileIo io(Call::Write, ranges / 2, EIO, true);
    io.failOnlyOn = "file.bin";
    const RomReport failed = writeRomBytes(writes, {.sync = false, .io = &io});
    QCOMPARE(failed.error, RomError::WriteFailed);
    QVERIFY(failed.journalKept);
    QVERIFY(QFileInfo("file.bin-journal").size() > (1 << 20) || ranges < 116'500);
    QVERIFY(*readFile("file.bin") != before);

    // The next change reads the whole journal back and puts the old bytes back.
    const RomReport recovered = recoverRom({.sync = false});
    QVERIFY2(recovered.ok(), recovered.message().c_str());
    QCOMPARE(recovered.journal, JournalFound::Recovered);
    QCOMPARE(*readFile("file.bin"), before);
}

// An IPS patch of 200,000 one-byte records, its process ended half-way through its writes, as
// a kill or a crash ends it: the next look puts every byte back.
void TestJournalTrust::killedChangeOf200000WritesIsRecovered()
{
#ifndef Q_OS_UNIX
    QSKIP("the kill is a forked child's _exit");
#else
    constexpr int kWrites = 200'000;
    constexpr int kStride = 1 + kApart;
    WorkingDirectory dir;
    QByteArray before(kStride * kWrites, '\0');
    for (int i = 0; i < before.size(); ++i)
        before[i] = static_cast<char>(i % 253);
    writeFile("file.bin", before);
    const std::uint8_t value = 0xA5;
    std::vector<RomBytes> writes;
    writes.reserve(kWrites);
    for (int i = 0; i < kWrites; ++i)
        writes.push_back({kStride * i, std::span(&value, 1)});

    const pid_t child = fork();
    if (child == 0) {
        FaultyFileIo io;
        // Past the reads and the journal, half-way through the status and write of each range.
        io.exitAtCall = kWrites + 20 + kWrites;
        _exit(writeRomBytes(writes, {.io = &io}).ok() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == FaultyFileIo::kCrashStatus);
    QVERIFY(QFileInfo("file.bin-journal").size() > (1 << 20));
    const QByteArray left = *readFile("file.bin");
    QVERIFY(left != before);
    QVERIFY(left.count(char(value)) > kWrites / 4);

    const RomReport recovered = recoverRom();
    QVERIFY2(recovered.ok(), recovered.message().c_str());
    QCOMPARE(recovered.journalWrites, std::size_t(kWrites));
    QCOMPARE(*readFile("file.bin"), before);
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
#endif
}

void TestJournalTrust::refusedBeforeTheFirstByte_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("error");
    // Another program takes the journal's name between the look and the creation.
    QTest::newRow("the name taken meanwhile")
        << "name taken" << static_cast<int>(RomError::ForeignJournal);
}

void TestJournalTrust::refusedBeforeTheFirstByte()
{
    QFETCH(QString, setup);
    QFETCH(int, error);
    WorkingDirectory dir;
    writeFile("file.bin", QByteArray(4, '\x01'));
    std::vector<RomWrite> writes(1, RomWrite{0x22, 1, 0});
    FaultyFileIo io;
    io.hookAtCall = 0;
    io.hook = [&] {
        if (setup == "name taken" && !io.log.isEmpty() && io.log.last() == "read file.bin")
            writeFile("file.bin-journal", "planted");
        else
            ++io.hookAtCall;
    };
    const RomReport report = writeRom(writes, {.dryRun = setup.endsWith("dry run"), .io = &io});

    QCOMPARE(static_cast<int>(report.error), error);
    QVERIFY(QString::fromStdString(report.message()).contains("Nothing was written"));
    QCOMPARE(report.unprotectedError, 0);
    QCOMPARE(*readFile("file.bin"), QByteArray(4, '\x01'));
}

// Ten writes over one byte of a 4-byte ROM: a journal of a range per write would be larger
// than any the ROM may have, and was refused. The writer journals the byte once, with what
// it held and what the last write leaves; each write's report sees the one before it.
void TestJournalTrust::writesOverTheirOwnBytesAreJournaledOnce()
{
    WorkingDirectory dir;
    writeFile("file.bin", QByteArray(4, '\x01'));
    std::vector<RomWrite> writes;
    for (int value = 0x10; value < 0x1A; ++value)
        writes.push_back({value, 1, 2});
    for (const bool dryRun : {true, false}) {
        const RomReport report = writeRom(writes, {.dryRun = dryRun});
        QVERIFY2(report.ok(), report.message().c_str());
        QCOMPARE(report.changes.size(), writes.size());
        QCOMPARE(report.changes.front().before[0], std::uint8_t{0x01});
        QCOMPARE(report.changes.back().before[0], std::uint8_t{0x18});
    }
    QCOMPARE(*readFile("file.bin"), QByteArray("\x01\x01\x19\x01", 4));

    FaultyFileIo io(Call::Write, 0, EIO, true);
    io.failOnlyOn = "file.bin";
    QCOMPARE(writeRom(writes, {.io = &io}).error, RomError::WriteFailed);
    const RomReport recovered = recoverRom();
    QVERIFY2(recovered.ok(), recovered.message().c_str());
    QCOMPARE(recovered.journalWrites, std::size_t{1});
    QCOMPARE(*readFile("file.bin"), QByteArray("\x01\x01\x19\x01", 4));
}

// A journal of the user's own that the user cannot read (mode 0000) was never judged: not a
// failed put-back. recover --discard deletes it all the same, as any file of the user's.
void TestJournalTrust::unreadableJournalOfTheUsersIsToldUnread()
{
#ifndef Q_OS_UNIX
    QSKIP("modes are a POSIX matter");
#else
    // Root reads any file: as root, this runs as an unprivileged user.
    if (VornicTest::runningAsRoot()) {
        const QString failure =
            VornicTest::failureAsUnprivilegedUser("unreadableJournalOfTheUsersIsToldUnread");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    WorkingDirectory dir;
    leave("whole");
    QCOMPARE(::chmod("file.bin-journal", 0), 0);
    const RomWrite write{0x11, 1, 40};

    const RomReport report = writeRom(std::span(&write, 1));

    QCOMPARE(report.error, RomError::RecoveryFailed);
    const QString message = QString::fromStdString(report.message());
    QVERIFY2(message.contains("file.bin-journal, beside it, cannot be read: " +
                              QString::fromStdString(systemErrorText(EACCES)) +
                              ". Whether an earlier change was interrupted cannot be told") &&
                 !message.contains("putting its old bytes back") &&
                 message.contains("Nothing was written"),
             qPrintable(message));
    QCOMPARE(*readFile("file.bin"), halfDoneRom());

    const RomReport discarded = discardJournal();
    QVERIFY2(discarded.ok(), discarded.message().c_str());
    QCOMPARE(discarded.journal, JournalFound::Discarded);
    QCOMPARE(discarded.journalUnread, JournalUnread::Journal);
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
    QCOMPARE(*readFile("file.bin"), halfDoneRom());
#endif
}

// The ROM and its journal are another user's, and this user cannot read the journal: it is
// trusted as the ROM owner's (rule J4) but never judged, and --discard leaves it to them.
void TestJournalTrust::unreadableJournalOfAnotherUserIsNotDiscarded()
{
    WorkingDirectory dir;
    const QByteArray journal = leave("whole");
    FaultyFileIo io(Call::OpenNoFollow, 0, EACCES);
    io.adjustStatus = [](const std::string&, RomFileStatus& status) {
        status.owner = kAnotherUser;
    };

    const RomReport discarded = discardJournal({.io = &io});

    QCOMPARE(discarded.error, RomError::RecoveryFailed);
    QCOMPARE(discarded.journalUnread, JournalUnread::Journal);
    QCOMPARE(*readFile("file.bin-journal"), journal);
    QCOMPARE(*readFile("file.bin"), halfDoneRom());
}

void TestJournalTrust::discardLeavesTheRomOwnersFileThatIsNoJournal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file that is no journal") << "seven bytes of the user's";
#ifdef Q_OS_UNIX
    QTest::newRow("a journal that others may write") << "writable by its group";
#endif
}

// The ROM and the file under the journal's name are another user's, who shares the ROM with
// this one: trusted as a journal of theirs would be, but not this user's to delete.
void TestJournalTrust::discardLeavesTheRomOwnersFileThatIsNoJournal()
{
    QFETCH(QString, kind);
    WorkingDirectory dir;
    const QByteArray journal = leave(kind);
    FaultyFileIo io;
    io.adjustStatus = [](const std::string&, RomFileStatus& status) {
        status.owner = kAnotherUser;
    };

    const RomReport discarded = discardJournal({.io = &io});

    QCOMPARE(discarded.error, RomError::ForeignJournal);
    QCOMPARE(*readFile("file.bin-journal"), journal);
    QCOMPARE(*readFile("file.bin"), halfDoneRom());
}

void TestJournalTrust::dryRunOfARomThatCannotBeWrittenTellsTheJournalFirst_data()
{
    QTest::addColumn<QString>("kind"); // as leave() makes it, or "none"
    QTest::addColumn<int>("wouldFail");
    const auto e = [](RomError error) { return static_cast<int>(error); };
    QTest::newRow("no journal") << "none" << e(RomError::CannotOpen);
    QTest::newRow("a backup copied over the ROM since")
        << "restored backup" << e(RomError::RomChangedSince);
    QTest::newRow("the earlier format") << "earlier format" << e(RomError::EarlierJournal);
}

// A read-only ROM with a journal beside it that refuses every change: the dry run names the
// journal, which making the ROM writable would not mend, rather than the file's mode.
void TestJournalTrust::dryRunOfARomThatCannotBeWrittenTellsTheJournalFirst()
{
#ifndef Q_OS_UNIX
    QSKIP("modes are a POSIX matter");
#else
    QFETCH(QString, kind);
    QFETCH(int, wouldFail);
    // Root may write any file: as root, the row runs as an unprivileged user.
    if (VornicTest::runningAsRoot()) {
        const QString failure = VornicTest::failureAsUnprivilegedUser(
            QString("dryRunOfARomThatCannotBeWrittenTellsTheJournalFirst:") +
            QTest::currentDataTag());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    WorkingDirectory dir;
    const QByteArray journal = leave(kind == "none" ? "whole" : kind);
    if (kind == "none")
        QVERIFY(QFile::remove("file.bin-journal"));
    QCOMPARE(::chmod("file.bin", 0444), 0);
    const QByteArray rom = *readFile("file.bin");
    const RomWrite write{0x11, 1, 40};

    const RomReport looked = writeRom(std::span(&write, 1), {.dryRun = true});

    QVERIFY2(looked.ok(), looked.message().c_str());
    QCOMPARE(static_cast<int>(looked.wouldFail), wouldFail);
    QCOMPARE(*readFile("file.bin"), rom);
    if (kind != "none")
        QCOMPARE(*readFile("file.bin-journal"), journal);
#endif
}

void TestJournalTrust::journalCarriedWithItsRom_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("putBack"); // else the ROM stays as it was carried
    QTest::addColumn<QString>("message");

    const auto e = [](RomError error) { return static_cast<int>(error); };
    QTest::newRow("cut short: put back")
        << "half done" << e(RomError::None) << true << "its old bytes were put back";
    QTest::newRow("landed whole: kept")
        << "landed" << e(RomError::None) << false << "found complete and kept";
    QTest::newRow("landed whole over another ROM of its size: refused")
        << "landed, other bytes" << e(RomError::RomChangedSince) << false
        << "is not the file that change began on";
    QTest::newRow("a byte outside its ranges changed since: refused")
        << "changed outside its ranges" << e(RomError::RomChangedSince) << false
        << "is not the file that change began on";
    QTest::newRow("the format without the ROM's CRC-32: still another file")
        << "format without the CRC-32" << e(RomError::ForeignJournal) << false
        << "belongs to another file";
    QTest::newRow("another size: another file")
        << "another size" << e(RomError::ForeignJournal) << false << "belongs to another file";
}

// A ROM folder copied or moved with the journal of its interrupted change, to another folder,
// drive or machine: the ROM's device and inode are not the ones the journal holds, and its
// bytes alone tell whether the change is put back (or kept) there.
void TestJournalTrust::journalCarriedWithItsRom()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    QFETCH(bool, putBack);
    QFETCH(QString, message);
    WorkingDirectory dir;
    QVERIFY(QDir().mkdir("home") && QDir().mkdir("carried"));
    const bool landed = kind.startsWith("landed");
    const QByteArray landedRom = QByteArray(halfDoneRom()).replace(20, 1, "\x77");
    writeFile("home/file.bin", landed ? landedRom : halfDoneRom());
    Journal journal = journalOfTheHalfDoneChange(identityOfFile("home/file.bin"));
    if (kind != "format without the CRC-32")
        journal = withRomChecksum(journal, "home/file.bin");
    writeFile("home/file.bin-journal", bytesOfFile(VornicTest::journalFileBytes(journal)));

    QVERIFY(QFile::copy("home/file.bin", "carried/file.bin"));
    QVERIFY(QFile::copy("home/file.bin-journal", "carried/file.bin-journal"));
    QVERIFY(QDir("home").removeRecursively());
    QByteArray carried = *readFile("carried/file.bin");
    if (kind == "landed, other bytes" || kind == "changed outside its ranges")
        carried[50] = static_cast<char>(carried[50] ^ 0x5A);
    else if (kind == "another size")
        carried += '\0';
    writeFile("carried/file.bin", carried);
    QVERIFY(identityOfFile("carried/file.bin") != journal.rom);

    const RomWrite write{0x11, 1, 40};
    const RomReport report = writeRom(std::span(&write, 1), {.path = "carried/file.bin"});
    const QString text = QString::fromStdString(report.message() + report.noticeText());
    QVERIFY2(text.contains(message), qPrintable(text));
    QCOMPARE(static_cast<int>(report.error), error);
    QCOMPARE(QFileInfo::exists("carried/file.bin-journal"), !report.ok());
    QByteArray expected = putBack ? romBefore() : carried;
    if (report.ok())
        expected[40] = '\x11';
    QCOMPARE(*readFile("carried/file.bin"), expected);
}

QTEST_GUILESS_MAIN(TestJournalTrust)
#include "tst_journal_trust.moc"
