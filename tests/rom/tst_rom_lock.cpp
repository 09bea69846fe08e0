// One change at a time: writers that meet on one ROM end in a state some serial order of
// their changes gives, and one that cannot get the lock in time says why.
#include "rom/rom_writer.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

#include <set>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace VornicEditor;
using VornicTest::FaultyFileIo;
using VornicTest::readFile;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// The forked writers' changes; Windows runs the lock's other row only.
#ifdef Q_OS_UNIX
// Two changes that overlap at every byte they write, in different shapes, and a third one
// whose write fails (its two writes are one span), so that it puts its bytes back while the
// others run.
const std::vector<RomWrite> kFirst{{0x0111, 2, 0}, {0x11, 1, 2}};
const std::vector<RomWrite> kSecond{{0x22, 1, 0}, {0x2222, 2, 1}};
const std::vector<RomWrite> kFailing{{0x3333, 2, 0}, {0x33, 1, 2}};

QByteArray applied(QByteArray rom, const std::vector<RomWrite>& writes)
{
    for (const RomWrite& w : writes) {
        const auto bytes = bytesOf(w);
        for (int b = 0; b < w.byteCount; ++b)
            rom[w.offset + b] = static_cast<char>(bytes[static_cast<std::size_t>(b)]);
    }
    return rom;
}
#endif

} // namespace

class TestRomLock final : public QObject
{
    Q_OBJECT

private slots:
    void writersMeetingEndInASerialState();
    void writerThatCannotGetTheLockSaysWhy();
};

void TestRomLock::writersMeetingEndInASerialState()
{
#ifndef Q_OS_UNIX
    QSKIP("the writers are forked processes");
#else
    WorkingDirectory dir;
    const QByteArray blank(16, '\0');
    const std::set<QByteArray> serial{applied(applied(blank, kFirst), kSecond),
                                      applied(applied(blank, kSecond), kFirst)};
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        writeFile("file.bin", blank);
        int start[2];
        QCOMPARE(pipe(start), 0);
        std::vector<pid_t> children;
        for (int who = 0; who < 3; ++who) {
            const pid_t child = fork();
            if (child == 0) {
                ::close(start[1]);
                char go;
                if (::read(start[0], &go, 1) != 0)
                    _exit(3);
                // The sync is the slow part of a change and no part of what is tested here.
                if (who == 2) {
                    FaultyFileIo io(FaultyFileIo::Call::Write, 1); // its ROM write
                    const RomReport r = writeRom(
                        kFailing, {.sync = false, .lockWaitMilliseconds = 10000, .io = &io});
                    _exit(r.error == RomError::WriteFailed && r.restored ? 0 : 1);
                }
                const RomReport r = writeRom(who == 0 ? kFirst : kSecond,
                                             {.sync = false, .lockWaitMilliseconds = 10000});
                _exit(r.ok() ? 0 : 1);
            }
            children.push_back(child);
        }
        ::close(start[0]);
        ::close(start[1]); // every child reads the end of the pipe at once: go
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                     qPrintable(QString("round %1").arg(round)));
        }
        const QByteArray rom = *readFile("file.bin");
        QVERIFY2(serial.count(rom) == 1,
                 qPrintable(QString("round %1: %2").arg(round).arg(QString(rom.toHex(' ')))));
        QVERIFY(!QFileInfo::exists("file.bin-journal"));
    }
#endif
}

void TestRomLock::writerThatCannotGetTheLockSaysWhy()
{
    WorkingDirectory dir;
    writeFile("file.bin", QByteArray(16, '\0'));

    // Another program in the middle of a change holds the lock on its own open of the file.
    FileIo& system = systemFileIo();
    const int holder = system.openExisting("file.bin");
    QVERIFY(holder >= 0);
    QCOMPARE(system.tryLock(holder), 0);

    const RomWrite write{0x55, 1, 3};
    const RomReport refused = writeRom(std::span(&write, 1), {.lockWaitMilliseconds = 100});
    QCOMPARE(refused.error, RomError::Busy);
    QCOMPARE(QString::fromStdString(refused.message()),
             QString("Cannot write file.bin:\nAnother program is changing the file. Try again "
                     "once it is done.\nNothing was written."));
    QCOMPARE(*readFile("file.bin"), QByteArray(16, '\0'));

    // The lock is advisory: the holder, and anyone else, can still read and write the file.
    QByteArray expected(16, '\0');
    expected[5] = '\x66';
    QFile other("file.bin");
    QVERIFY(other.open(QIODevice::ReadWrite));
    QVERIFY(other.seek(5));
    QCOMPARE(other.write("\x66", 1), qint64(1));
    other.close();

    QCOMPARE(system.close(holder), 0);
    QVERIFY(writeRom(std::span(&write, 1)).ok());
    expected[3] = '\x55';
    QCOMPARE(*readFile("file.bin"), expected);
}

QTEST_GUILESS_MAIN(TestRomLock)
#include "tst_rom_lock.moc"
