// The rollback journal: the order of its steps, what a crash at any call leaves, and what
// the next change makes of a journal left behind.
#include "rom/rom_journal.h"
#include "rom/rom_writer.h"
#include "tests/support/journal_builder.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace VornicEditor;
using VornicTest::FaultyFileIo;
using VornicTest::readFile;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;
using Call = FaultyFileIo::Call;

namespace
{

// Six writes, two of them over bytes an earlier one changed, as "Kill Enemies on Contact"
// and "Banana Counter" together make. They lie far enough apart for the writer to write
// them with a call each, except the two that overlap: five writes of the ROM.
const std::vector<RomWrite> kSixWrites{{0x82, 1, 4000}, {0x1234, 2, 4000}, {0x00, 1, 1000},
                                       {0xEA, 1, 6300}, {0x0807, 2, 2000}, {0x07, 1, 3000}};
constexpr int kRomWritesOfSix = 5;

QByteArray romBefore()
{
    QByteArray rom(6400, '\0');
    for (int i = 0; i < rom.size(); ++i)
        rom[i] = static_cast<char>(i * 7 + 1);
    return rom;
}

QByteArray romAfter()
{
    QByteArray rom = romBefore();
    for (const RomWrite& w : kSixWrites) {
        const auto bytes = bytesOf(w);
        for (int b = 0; b < w.byteCount; ++b)
            rom[w.offset + b] = static_cast<char>(bytes[static_cast<std::size_t>(b)]);
    }
    return rom;
}

// A change that moves no byte: it writes the first byte's own value. The next change after
// a crash, so that what the ROM holds afterwards is what the recovery left.
RomReport nextChange()
{
    const RomWrite same{static_cast<std::uint8_t>(romBefore()[0]), 1, 0};
    return writeRom(std::span(&same, 1));
}

QString joined(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << QString::fromStdString(line);
    return list.join('\n');
}

int indexOf(const QStringList& log, const QString& entry, int from = 0)
{
    const int at = int(log.indexOf(entry, from));
    return at < 0 ? 1 << 30 : at;
}

// What an interrupted change of two writes left: the byte at 8 changed to FF, the one at 9
// not yet, and under file.bin-journal what the kind says. "whole": today's journal of it;
// "earlier": the same journal in the format before today's; "landed": both bytes FF, the
// change whole; "restored copy": the journal's ranges as the change can leave them, but a
// byte elsewhere differs from the ROM the change began on; "torn" and "empty": cut short;
// "sector lost": a journal whose first 512 bytes were lost to zeros; "too large": zeros past
// the largest journal; "other size"; "foreign"; "fifo". Gives the journal's bytes.
QByteArray leaveInterruptedChange(const QString& kind)
{
    const QByteArray rom = romBefore();
    writeFile("file.bin", rom);
    RomFileStatus status;
    if (systemFileIo().statusOfPath("file.bin", status) != 0)
        return {};
    Journal left = VornicTest::journalOf(identityOf(status), {{8, {std::uint8_t(rom[8])}, {0xFF}},
                                                              {9, {std::uint8_t(rom[9])}, {0xFF}}});
    if (kind != "earlier")
        left = VornicTest::withRomChecksum(left, "file.bin");
    writeFile("file.bin", QByteArray(rom).replace(8, kind == "landed" ? 2 : 1,
                                                  kind == "landed" ? "\xFF\xFF" : "\xFF"));
    if (kind == "restored copy")
        writeFile("file.bin", QByteArray(*VornicTest::readFile("file.bin")).replace(50, 1, "\x01"));
    if (kind == "other size")
        left.rom.size += 1;
    std::vector<std::uint8_t> bytes = encodeJournal(left);
    if (kind == "torn")
        bytes.resize(bytes.size() - 3);
    else if (kind == "empty")
        bytes.clear();
    else if (kind == "foreign")
        bytes.assign({'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
    else if (kind == "sector lost")
        bytes.insert(bytes.begin(), 512, 0);
    else if (kind == "too large")
        bytes.assign(std::size_t(largestJournalFor(rom.size()) + 1), 0);
    QByteArray journalBytes(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<qsizetype>(bytes.size()));
#ifdef Q_OS_UNIX
    if (kind == "fifo") {
        mkfifo("file.bin-journal", 0644);
        return {};
    }
#endif
    writeFile("file.bin-journal", journalBytes);
    return journalBytes;
}

#ifdef Q_OS_UNIX
// Runs the six writes in a child whose seam ends it just before call crashAt; the child's exit
// status, FaultyFileIo::kCrashStatus when it was ended.
int crashedChange(int crashAt)
{
    const pid_t child = fork();
    if (child == 0) {
        FaultyFileIo io;
        io.exitAtCall = crashAt;
        _exit(writeRom(kSixWrites, {.io = &io}).ok() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same for the change after it, whose first act is the recovery.
int crashedRecovery(int crashAt)
{
    const pid_t child = fork();
    if (child == 0) {
        FaultyFileIo io;
        io.exitAtCall = crashAt;
        const RomWrite same{static_cast<std::uint8_t>(romBefore()[0]), 1, 0};
        _exit(writeRom(std::span(&same, 1), {.io = &io}).ok() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

} // namespace

class TestRomJournal final : public QObject
{
    Q_OBJECT

private slots:
    void journalIsOnTheDiskBeforeTheRomChanges();
    void crashAtAnyCallLeavesBeforeOrAfter();
    void persistentErrorsLeaveAJournalThatTheNextChangeUses_data();
    void persistentErrorsLeaveAJournalThatTheNextChangeUses();
    void journalLeftBehind_data();
    void journalLeftBehind();
    void journalThatCannotBeDeletedStays_data();
    void journalThatCannotBeDeletedStays();
    void fileShrunkDuringTheChangeIsReported();
    void changeGoesOnWithoutWhatCannotBeHad_data();
    void changeGoesOnWithoutWhatCannotBeHad();
    void retiredJournalCannotComeBackWhole();
    void largestJournalIsWrittenAndReadBack();
    void recoverNoticesARomRenamedOverIt();
    void earliestFormatThatCannotGoBackNamesRecover();
    void landedChangeReachesTheDiskBeforeItsJournalGoes();
    void writeLineShowsTheBytesOfAShortRange_data();
    void writeLineShowsTheBytesOfAShortRange();
};

void TestRomJournal::journalIsOnTheDiskBeforeTheRomChanges()
{
    WorkingDirectory dir;
    writeFile("file.bin", romBefore());

    FaultyFileIo io;
    const RomReport report = writeRom(kSixWrites, {.io = &io});

    QVERIFY2(report.ok(), report.message().c_str());
    QCOMPARE(*readFile("file.bin"), romAfter());
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
    const QStringList& log = io.log;
    const QString trace = log.join(", ");
    const int firstRomWrite = indexOf(log, "write file.bin");
    const qsizetype lastRomWrite = log.lastIndexOf("write file.bin");
    // The lock comes before anyone looks at the journal.
    QVERIFY2(indexOf(log, "lock file.bin") < indexOf(log, "openread file.bin-journal"),
             qPrintable(trace));
    QVERIFY2(indexOf(log, "write file.bin-journal") < indexOf(log, "sync file.bin-journal"),
             qPrintable(trace));
    QVERIFY2(indexOf(log, "sync file.bin-journal") < indexOf(log, "syncdir file.bin-journal"),
             qPrintable(trace));
    QVERIFY2(indexOf(log, "syncdir file.bin-journal") < firstRomWrite, qPrintable(trace));
    QVERIFY2(lastRomWrite < indexOf(log, "sync file.bin", lastRomWrite), qPrintable(trace));
    QVERIFY2(indexOf(log, "sync file.bin", lastRomWrite) < indexOf(log, "remove file.bin-journal"),
             qPrintable(trace));
    QVERIFY2(indexOf(log, "remove file.bin-journal") < indexOf(log, "close file.bin"),
             qPrintable(trace));
    QCOMPARE(log.count("write file.bin"), kRomWritesOfSix);
    QCOMPARE(io.closes, io.opens);
}

void TestRomJournal::crashAtAnyCallLeavesBeforeOrAfter()
{
#ifndef Q_OS_UNIX
    QSKIP("the crash is a forked child's _exit");
#else
    const QByteArray before = romBefore();
    const QByteArray after = romAfter();
    int crashes = 0, journalsLeft = 0;
    for (int crashAt = 0;; ++crashAt) {
        WorkingDirectory dir;
        writeFile("file.bin", before);
        const int status = crashedChange(crashAt);
        if (status == 0) {
            // The change ran to its end before reaching the call: every call has been tried.
            QCOMPARE(*readFile("file.bin"), after);
            QVERIFY(!QFileInfo::exists("file.bin-journal"));
            break;
        }
        QCOMPARE(status, FaultyFileIo::kCrashStatus);
        ++crashes;
        const bool journalLeft = QFileInfo::exists("file.bin-journal");
        journalsLeft += journalLeft;

        // A crash in the middle of putting the bytes back must not hurt either: crash the
        // recovering change at each of its calls in turn, then let one finish.
        const QByteArray romLeft = *readFile("file.bin");
        const std::optional<QByteArray> journalBytes = readFile("file.bin-journal");
        const auto putBackWhatTheCrashLeft = [&] {
            writeFile("file.bin", romLeft);
            if (journalBytes)
                writeFile("file.bin-journal", *journalBytes);
        };
        for (int recoveryCrashAt = 0; journalLeft; ++recoveryCrashAt) {
            putBackWhatTheCrashLeft();
            const int recoveryStatus = crashedRecovery(recoveryCrashAt);
            QVERIFY(nextChange().ok());
            const QByteArray rom = *readFile("file.bin");
            QVERIFY2(
                rom == before || rom == after,
                qPrintable(QString("crash at %1, then at %2").arg(crashAt).arg(recoveryCrashAt)));
            if (recoveryStatus == 0)
                break;
        }
        putBackWhatTheCrashLeft();

        const RomReport next = nextChange();
        QVERIFY2(next.ok(), next.message().c_str());
        const QByteArray rom = *readFile("file.bin");
        QVERIFY2(rom == before || rom == after,
                 qPrintable(QString("crash at call %1").arg(crashAt)));
        QVERIFY(!QFileInfo::exists("file.bin-journal"));
        const QString notices = joined(next.notices());
        QCOMPARE(notices.contains("was interrupted"), journalLeft);
        if (next.journal == JournalFound::Recovered)
            QCOMPARE(rom, before);
    }
    // Each crash between the journal's sync and its removal leaves a journal.
    QVERIFY(crashes > 20);
    QVERIFY(journalsLeft >= int(kSixWrites.size()));
#endif
}

void TestRomJournal::persistentErrorsLeaveAJournalThatTheNextChangeUses_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("error");

    // The journal's write and sync come first: the ROM's writes start at the second write.
    const auto c = [](Call call) { return static_cast<int>(call); };
    QTest::newRow("EIO from the ROM's second write") << c(Call::Write) << 2 << EIO;
    QTest::newRow("ENOSPC from the ROM's second write") << c(Call::Write) << 2 << ENOSPC;
    QTest::newRow("EIO from the ROM's fifth write") << c(Call::Write) << 5 << EIO;
    QTest::newRow("EIO from the ROM's sync on") << c(Call::Sync) << 1 << EIO;
}

void TestRomJournal::persistentErrorsLeaveAJournalThatTheNextChangeUses()
{
    QFETCH(int, call);
    QFETCH(int, from);
    QFETCH(int, error);
    WorkingDirectory dir;
    writeFile("file.bin", romBefore());

    FaultyFileIo io(static_cast<Call>(call), from, error, true);
    const RomReport failed = writeRom(kSixWrites, {.io = &io});

    QVERIFY(!failed.ok());
    QVERIFY(failed.journalKept);
    QVERIFY(QFileInfo::exists("file.bin-journal"));
    const QString message = QString::fromStdString(failed.message());
    QVERIFY2(message.contains(QString::fromStdString(systemErrorText(error))) &&
                 message.contains("kept in file.bin-journal: the next change to file.bin puts "
                                  "them back first"),
             qPrintable(message));
    QCOMPARE(io.closes, io.opens);

    const RomReport next = nextChange();
    QVERIFY2(next.ok(), next.message().c_str());
    QCOMPARE(next.journal, JournalFound::Recovered);
    QCOMPARE(*readFile("file.bin"), romBefore());
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
    QCOMPARE(joined(next.notices()),
             QString("An earlier change to file.bin was interrupted; its old bytes were put back "
                     "from file.bin-journal before this change."));
}

void TestRomJournal::journalLeftBehind_data()
{
    QTest::addColumn<QString>("journal"); // what stands under file.bin-journal
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message"); // part of the message, or of the notices
    QTest::addColumn<bool>("journalStays");
    QTest::addColumn<bool>("romRestored");

    const auto e = [](RomError error) { return static_cast<int>(error); };
    QTest::newRow("whole journal of this ROM")
        << "whole" << false << e(RomError::None) << "its old bytes were put back" << false << true;
    QTest::newRow("journal of the format before today's")
        << "earlier" << false << e(RomError::None) << "its old bytes were put back" << false
        << true;
    QTest::newRow("a change that landed whole is kept")
        << "landed" << false << e(RomError::None)
        << "was interrupted after all its bytes were written: it was found complete and kept, "
           "and file.bin-journal was deleted."
        << false << false;
    QTest::newRow("a copy whose bytes elsewhere differ is refused")
        << "restored copy" << false << e(RomError::RomChangedSince)
        << "file.bin is not the file that change began on: with those old bytes back, its "
           "CRC-32 is not the one the journal holds"
        << true << false;
    QTest::newRow("a journal whose first sector was lost is torn")
        << "sector lost" << false << e(RomError::None)
        << "its unfinished file.bin-journal was deleted" << false << false;
    QTest::newRow("a file larger than any journal is foreign")
        << "too large" << false << e(RomError::ForeignJournal)
        << "is larger than any journal of file.bin can be" << true << false;
    QTest::newRow("torn journal") << "torn" << false << e(RomError::None)
                                  << "its unfinished file.bin-journal was deleted" << false
                                  << false;
    QTest::newRow("empty journal")
        << "empty" << false << e(RomError::None) << "its unfinished file.bin-journal was deleted"
        << false << false;
    QTest::newRow("journal of a ROM of another size")
        << "other size" << false << e(RomError::ForeignJournal)
        << "file.bin-journal, beside it, belongs to another file, or to this one at another size, "
           "so it was left alone"
        << true << false;
    QTest::newRow("someone else's file") << "foreign" << false << e(RomError::ForeignJournal)
                                         << "no journal of this program" << true << false;
    QTest::newRow("a FIFO, which must not hang the change")
        << "fifo" << false << e(RomError::ForeignJournal) << "is not a regular file" << true
        << false;
    QTest::newRow("dry run: whole journal waits")
        << "whole" << true << e(RomError::None)
        << "file.bin-journal is waiting: an earlier change to file.bin was interrupted, and the "
           "next change first puts back the old bytes of its 2 writes."
        << true << false;
    QTest::newRow("dry run: a landed change waits to be kept")
        << "landed" << true << e(RomError::None)
        << "was interrupted after all its bytes were written, and the next change keeps it and "
           "deletes the journal."
        << true << false;
    QTest::newRow("dry run: torn journal waits")
        << "torn" << true << e(RomError::None) << "and the next change deletes it" << true << false;
    QTest::newRow("dry run: mismatch would be refused")
        << "other size" << true << e(RomError::None)
        << "A real change would be refused: file.bin-journal, beside it, belongs to another "
           "file"
        << true << false;
}

void TestRomJournal::journalLeftBehind()
{
    QFETCH(QString, journal);
    QFETCH(bool, dryRun);
    QFETCH(int, error);
    QFETCH(QString, message);
    QFETCH(bool, journalStays);
    QFETCH(bool, romRestored);
    WorkingDirectory dir;
#ifndef Q_OS_UNIX
    if (journal == "fifo")
        QSKIP("FIFOs are a POSIX matter");
#endif
    const QByteArray rom = romBefore();
    const QByteArray journalBytes = leaveInterruptedChange(journal);
    QCOMPARE(QFileInfo::exists("file.bin-journal"), true);
    const QByteArray romLeft = *readFile("file.bin");

    const RomWrite write{0x11, 1, 30};
    const RomReport report = writeRom(std::span(&write, 1), {.dryRun = dryRun});

    QCOMPARE(static_cast<int>(report.error), error);
    const QString text = QString::fromStdString(report.ok() ? report.message() : std::string()) +
                         joined(report.notices()) + QString::fromStdString(report.message());
    QVERIFY2(text.contains(message), qPrintable(text));
    QCOMPARE(QFileInfo::exists("file.bin-journal"), journalStays);
    if (journalStays && journal != "fifo")
        QCOMPARE(*readFile("file.bin-journal"), journalBytes);
    QByteArray expected = romRestored ? rom : romLeft;
    if (report.ok() && !dryRun)
        expected[30] = '\x11';
    QCOMPARE(*readFile("file.bin"), expected);
}

void TestRomJournal::journalThatCannotBeDeletedStays_data()
{
    QTest::addColumn<QString>(
        "journal"); // what an interrupted change left: "none", "whole", "torn"
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("romLeftAs"); // "before" or "as left"

    const auto e = [](RomError error) { return static_cast<int>(error); };
    // Deleting this change's own journal fails once every byte has landed: a journal beside a
    // landed change would undo it at the next one, so the change is taken back.
    QTest::newRow("this change's journal")
        << "none" << e(RomError::JournalFailed)
        << "Deleting file.bin-journal after the change failed: " +
               QString::fromStdString(systemErrorText(EIO)) +
               ". The change was taken back, so that the journal cannot undo it later.\n"
               "The bytes already changed were put back: the file is as it was."
        << "before";
    // A journal found beside the file has put its bytes back, or had none to put back, but
    // stays: the change stops, and says which step failed.
    const QString stays = "An earlier change was interrupted, and file.bin-journal had nothing "
                          "more to put back, but deleting it failed: " +
                          QString::fromStdString(systemErrorText(EIO)) +
                          ". The file is as it was before that change; file.bin-journal stays "
                          "for the next try (the next change, or vornic-patch recover).\n";
    // Putting the old bytes back wrote to the file: only nothing else was.
    QTest::newRow("a whole journal found")
        << "whole" << e(RomError::FoundJournalStays) << stays + "Nothing else was written."
        << "before";
    QTest::newRow("a torn journal found")
        << "torn" << e(RomError::FoundJournalStays) << stays + "Nothing was written."
        << "as left";
}

void TestRomJournal::journalThatCannotBeDeletedStays()
{
    QFETCH(QString, journal);
    QFETCH(int, error);
    QFETCH(QString, message);
    QFETCH(QString, romLeftAs);
    WorkingDirectory dir;
    if (journal == "none")
        writeFile("file.bin", romBefore());
    else
        leaveInterruptedChange(journal);
    const QByteArray romLeft = *readFile("file.bin");

    FaultyFileIo io(Call::Remove, 0, EIO, true);
    const RomReport failed = writeRom(kSixWrites, {.io = &io});

    QCOMPARE(static_cast<int>(failed.error), error);
    QVERIFY2(QString::fromStdString(failed.message()).contains(message), failed.message().c_str());
    QVERIFY(QFileInfo::exists("file.bin-journal"));
    QCOMPARE(*readFile("file.bin"), romLeftAs == "before" ? romBefore() : romLeft);
    QCOMPARE(io.closes, io.opens);

    // Once the journal can go, the next change deals with it and lands.
    const RomReport next = writeRom(kSixWrites);
    QVERIFY2(next.ok(), next.message().c_str());
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
    // A torn journal was never put back: its two bytes stay as the interruption left them.
    QByteArray expected = romAfter();
    if (journal == "torn")
        expected.replace(8, 1, "\xFF");
    QCOMPARE(*readFile("file.bin"), expected);
}

void TestRomJournal::fileShrunkDuringTheChangeIsReported()
{
    WorkingDirectory dir;
    writeFile("file.bin", romBefore());

    // Another program cuts the file to 32 bytes after two of the ROM's writes: the write at
    // 63 would grow it again, and the writer must not call that a success.
    FaultyFileIo io;
    io.hookAtCall = 0;
    io.hook = [&io] {
        if (io.log.count("write file.bin") == 2)
            QFile::resize("file.bin", 32);
        else
            ++io.hookAtCall;
    };
    const RomReport report = writeRom(kSixWrites, {.io = &io});

    QCOMPARE(report.error, RomError::FileChanged);
    QVERIFY(report.journalKept);
    const QString message = QString::fromStdString(report.message());
    QVERIFY2(message.contains("Another program shrank, grew or replaced the file") &&
                 message.contains("kept in file.bin-journal"),
             qPrintable(message));
    QVERIFY(QFileInfo::exists("file.bin-journal"));
    QCOMPARE(QFileInfo("file.bin").size(), 32); // never grown back by the writes after

    // The journal no longer fits the file: the next change leaves both alone and says so.
    const RomReport next = nextChange();
    QCOMPARE(next.error, RomError::ForeignJournal);
    const QString nextMessage = QString::fromStdString(next.message());
    QVERIFY2(nextMessage.contains("file.bin-journal") &&
                 nextMessage.contains("Cannot write file.bin"),
             qPrintable(nextMessage));
    QVERIFY(QFileInfo::exists("file.bin-journal"));
}

void TestRomJournal::changeGoesOnWithoutWhatCannotBeHad_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("notice");

    const QString off = "Crash protection was off for this change: ";
    QTest::newRow("the folder cannot be synced (EIO): no journal is left")
        << "folder sync fails"
        << off + "file.bin-journal cannot be created (" +
               QString::fromStdString(systemErrorText(EIO)) + ").";
    // A ROM name or path so long that the journal's name is longer than the system takes:
    // no journal can exist under it, and none is said to wait.
    // Windows has limits of its own (MAX_PATH), under which the ROM itself cannot be named.
#ifndef Q_OS_WIN
    const QString tooLong = QString::fromStdString(systemErrorText(ENAMETOOLONG));
    QTest::newRow("a ROM name of 250 bytes") << "long name"
                                             << "-journal cannot be created (" + tooLong + ").";
    QTest::newRow("a ROM path of 4,090 bytes") << "long path"
                                               << "-journal cannot be created (" + tooLong + ").";
#endif
    QTest::newRow("a file system without locks (ENOLCK)")
        << "no locks"
        << "Other programs were not kept out during this change: file.bin cannot "
           "be locked (" +
               QString::fromStdString(systemErrorText(ENOLCK)) + ").";
}

void TestRomJournal::changeGoesOnWithoutWhatCannotBeHad()
{
    QFETCH(QString, setup);
    QFETCH(QString, notice);
    WorkingDirectory dir;
    std::string path = "file.bin";
    if (setup == "long name") {
        path = std::string(250, 'r');
    } else if (setup == "long path") {
        // Folders of 200 bytes each, then a name that brings the path to 4,090 bytes.
        std::string folder = dir.path().toStdString();
        while (folder.size() + 201 < 4090 - 10) {
            folder += '/' + std::string(200, 'd');
            QVERIFY(QDir().mkdir(QString::fromStdString(folder)));
        }
        path = folder + '/' + std::string(4090 - folder.size() - 1, 'r');
    }
    writeFile(QString::fromStdString(path), romBefore());
    FaultyFileIo io(setup == "folder sync fails" ? Call::SyncDirectory
                    : setup == "no locks"        ? Call::Lock
                                                 : Call::None,
                    0, setup == "no locks" ? ENOLCK : EIO);
    const RomWrite write{0x11, 1, 30};
    if (setup.startsWith("long")) {
        const RomReport dry = writeRom(std::span(&write, 1), {.path = path, .dryRun = true});
        QVERIFY2(dry.ok() && joined(dry.notices())
                                 .contains("A real change would run without crash protection: "),
                 dry.message().c_str());
    }

    const RomReport report = writeRom(std::span(&write, 1), {.path = path, .io = &io});

    QVERIFY2(report.ok(), report.message().c_str());
    const QString notices = joined(report.notices());
    QVERIFY2(notices.contains(notice) && !notices.contains("interrupted"), qPrintable(notices));
    QByteArray expected = romBefore();
    expected[30] = '\x11';
    QCOMPARE(*readFile(QString::fromStdString(path)), expected);
    QVERIFY(!QFileInfo::exists(QString::fromStdString(journalPathFor(path))));
    QCOMPARE(io.closes, io.opens);
    // Nothing waits: the next change, a look and recover find no journal.
    QCOMPARE(lookAtJournal(path).journal, JournalFound::None);
    QCOMPARE(lookAtJournal(path).wouldFail, RomError::None);
    const RomReport recovered = recoverRom({.path = path});
    QVERIFY2(recovered.ok() && recovered.journal == JournalFound::None,
             recovered.message().c_str());
    const RomWrite again{0x12, 1, 31};
    const RomReport next = writeRom(std::span(&again, 1), {.path = path});
    QVERIFY2(next.ok() && next.journal == JournalFound::None, next.message().c_str());
    expected[31] = '\x12';
    QCOMPARE(*readFile(QString::fromStdString(path)), expected);
}

// A name the journal was given besides its own, as a backup with hard links keeps one: once
// the change lands, that name holds a torn journal, never one that could take it back.
void TestRomJournal::retiredJournalCannotComeBackWhole()
{
#ifndef Q_OS_UNIX
    QSKIP("hard links are made here with POSIX calls");
#else
    WorkingDirectory dir;
    writeFile("file.bin", romBefore());
    FaultyFileIo io;
    io.onceAfterWrites(1, "file.bin", [] { QCOMPARE(::link("file.bin-journal", "kept-link"), 0); });
    const RomReport report = writeRom(kSixWrites, {.io = &io});
    QVERIFY2(report.ok(), report.message().c_str());
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
    const QByteArray kept = *readFile("kept-link");
    QVERIFY(!kept.isEmpty() && kept.size() < 512);
    QCOMPARE(kept, QByteArray(kept.size(), '\0'));

    // Put back under the journal's name, it is torn, and the change stays.
    QVERIFY(QFile::rename("kept-link", "file.bin-journal"));
    const RomReport next = nextChange();
    QVERIFY2(next.ok(), next.message().c_str());
    QCOMPARE(next.journal, JournalFound::TornDeleted);
    QCOMPARE(*readFile("file.bin"), romAfter());
#endif
}

// One-byte writes over every byte of a small ROM: the writer journals them as one range, and
// the largest journal the ROM may have, a range per byte as the version before wrote such a
// change, is read back whole by the recovery and put back.
void TestRomJournal::largestJournalIsWrittenAndReadBack()
{
    WorkingDirectory dir;
    const QByteArray before = romBefore();
    writeFile("file.bin", before);
    std::vector<RomWrite> writes;
    writes.reserve(std::size_t(before.size()));
    for (int i = 0; i < before.size(); ++i)
        writes.push_back({0x5A, 1, i});
    FaultyFileIo io(Call::Write, 0, EIO, true);
    io.failOnlyOn = "file.bin";
    const RomReport failed = writeRom(writes, {.io = &io});
    QCOMPARE(failed.error, RomError::WriteFailed);
    QVERIFY(failed.journalKept);
    const RomReport merged = recoverRom();
    QVERIFY2(merged.ok(), merged.message().c_str());
    QCOMPARE(merged.journalWrites, std::size_t{1});
    QCOMPARE(*readFile("file.bin"), before);

    RomFileStatus status;
    QCOMPARE(systemFileIo().statusOfPath("file.bin", status), 0);
    Journal largest = VornicTest::journalOf(identityOf(status), {});
    for (int i = 0; i < before.size(); ++i)
        largest.add(i, std::vector{std::uint8_t(before[i])}, std::vector{std::uint8_t{0x5A}});
    largest = VornicTest::withRomChecksum(largest, "file.bin");
    writeFile("file.bin", QByteArray(before).replace(0, before.size() / 2,
                                                     QByteArray(before.size() / 2, '\x5A')));
    writeFile("file.bin-journal", QByteArray::fromStdString(VornicTest::journalFileBytes(largest)));
    QCOMPARE(QFileInfo("file.bin-journal").size(), largestJournalFor(before.size()));

    const RomReport recovered = recoverRom();
    QVERIFY2(recovered.ok(), recovered.message().c_str());
    QCOMPARE(recovered.journal, JournalFound::Recovered);
    QCOMPARE(recovered.journalWrites, writes.size());
    QCOMPARE(*readFile("file.bin"), before);
}

void TestRomJournal::recoverNoticesARomRenamedOverIt()
{
#ifdef Q_OS_WIN
    QSKIP("Windows renames no file over one that a program holds open, as recovery holds the "
          "ROM.");
#endif
    WorkingDirectory dir;
    leaveInterruptedChange("whole");
    writeFile("other.bin", romBefore());
    // Another program renames a file over the ROM while its old bytes go back.
    FaultyFileIo io;
    io.onceAfterWrites(1, "file.bin", [] { QVERIFY(std::rename("other.bin", "file.bin") == 0); });
    const RomReport report = recoverRom({.io = &io});

    QCOMPARE(report.error, RomError::RecoveryFailed);
    QVERIFY(report.journalKept);
    QVERIFY(QFileInfo::exists("file.bin-journal"));
    QVERIFY2(QString::fromStdString(report.message()).contains("could not all be put back"),
             report.message().c_str());
}

// Only recover puts a journal of the earliest format back; when that fails, the message says
// so, not that the next change will.
void TestRomJournal::earliestFormatThatCannotGoBackNamesRecover()
{
    WorkingDirectory dir;
    const QByteArray rom = romBefore();
    writeFile("file.bin", QByteArray(rom).replace(8, 1, "\xFF"));
    RomFileStatus status;
    QCOMPARE(systemFileIo().statusOfPath("file.bin", status), 0);
    writeFile("file.bin-journal", QByteArray::fromStdString(VornicTest::earlierFormatJournal(
                                      identityOf(status), {{8, {std::uint8_t(rom[8])}, {}}})));
    FaultyFileIo io(Call::Write, 0, EIO, true);

    const RomReport report = recoverRom({.io = &io});

    QCOMPARE(report.error, RomError::RecoveryFailed);
    const QString message = QString::fromStdString(report.message());
    QVERIFY2(
        message.contains("stays for the next try (vornic-patch recover)") &&
            message.contains("kept in file.bin-journal: vornic-patch recover puts them back") &&
            !message.contains("next change"),
        qPrintable(message));
    QCOMPARE(writeRom(kSixWrites).error, RomError::EarlierJournal);
}

// A journal whose change landed whole is deleted only once the ROM is synced: a journal gone
// before the bytes it kept reach the disk would leave a power loss nothing to put back.
void TestRomJournal::landedChangeReachesTheDiskBeforeItsJournalGoes()
{
    WorkingDirectory dir;
    const QByteArray journal = leaveInterruptedChange("landed");
    const QByteArray romLeft = *readFile("file.bin");
    FaultyFileIo io(Call::Sync, 0, EIO);

    const RomWrite write{0x11, 1, 30};
    const RomReport report = writeRom(std::span(&write, 1), {.io = &io});

    QCOMPARE(report.error, RomError::SyncFailed);
    const QString message = QString::fromStdString(report.message());
    QVERIFY2(message.contains(QString::fromStdString(systemErrorText(EIO))) &&
                 message.contains("Nothing was written"),
             qPrintable(message));
    QCOMPARE(*readFile("file.bin-journal"), journal);
    QCOMPARE(*readFile("file.bin"), romLeft);
}

void TestRomJournal::writeLineShowsTheBytesOfAShortRange_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("line");

    QTest::newRow("one byte") << 3 << 1 << "0x10  old 01  new F1";
    QTest::newRow("eight bytes, the most a line shows")
        << 3 << 8 << "0x10  old 01 02 03 04 05 06 07 08  new F1 F2 F3 F4 F5 F6 F7 F8";
    QTest::newRow("nine bytes, told by their length") << 3 << 9 << "0x10  9 bytes";
    QTest::newRow("the earliest format keeps no new bytes") << 1 << 4 << "0x10  old 01 02 03 04";
}

// How recover --discard and the window list an interrupted change's writes.
void TestRomJournal::writeLineShowsTheBytesOfAShortRange()
{
    QFETCH(int, version);
    QFETCH(int, length);
    QFETCH(QString, line);
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
    for (int i = 1; i <= length; ++i) {
        before.push_back(static_cast<std::uint8_t>(i));
        after.push_back(static_cast<std::uint8_t>(0xF0 + i));
    }
    Journal journal;
    journal.version = version;
    journal.add(0x10, before, version > 1 ? after : std::vector<std::uint8_t>{});

    QCOMPARE(QString::fromStdString(journalWriteLine(journal, journal.ranges.front())), line);
}

QTEST_GUILESS_MAIN(TestRomJournal)
#include "tst_rom_journal.moc"
