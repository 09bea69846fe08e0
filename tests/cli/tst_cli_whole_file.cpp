#include "cli/whole_file.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/unprivileged.h"

#include <QtTest>

#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace VornicEditor::Cli;
using VornicTest::FaultyRomIo;
using VornicTest::readFile;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

std::vector<std::uint8_t> bytes(const QByteArray& text)
{
    return {text.begin(), text.end()};
}

QStringList entriesOf(const QString& directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestWholeFile final : public QObject
{
    Q_OBJECT

private slots:
    void replacesAnExistingFileWhole();
    void failureLeavesNoFileBehind_data();
    void failureLeavesNoFileBehind();
    void failingCallLeavesTheOldFile_data();
    void failingCallLeavesTheOldFile();
    void outputTargets_data();
    void outputTargets();
    void readsOneByteOfTheRom_data();
    void readsOneByteOfTheRom();
    void readingRefusesAFifoWithoutWaiting();
    void anotherUsersLinkInAStickyFolderIsRefused();
};

// The system follows a link in a sticky folder that anyone may write (such as /tmp) only for
// the link's owner or the folder's: the program must not follow one either.
void TestWholeFile::anotherUsersLinkInAStickyFolderIsRefused()
{
#ifndef Q_OS_UNIX
    QSKIP("links and owners are made here with POSIX calls");
#else
    if (!VornicTest::runningAsRoot())
        QSKIP("making another user's link takes root; CI runs as root");
    WorkingDirectory dir;
    writeFile("notes.txt", "private notes");
    QVERIFY(QDir().mkdir("shared"));
    QCOMPARE(::chmod("shared", 01777), 0);
    const QString target = dir.filePath("notes.txt");
    QVERIFY(QFile::link(target, "shared/out.ips"));
    QCOMPARE(::lchown("shared/out.ips", 65534, 65534), 0);

    const FileResult planted = writeWholeFile("shared/out.ips", bytes("PATCHEOF"));
    QVERIFY2(planted.error.find("shared/out.ips is a symbolic link of the user") !=
                 std::string::npos,
             planted.error.c_str());
    QCOMPARE(*readFile("notes.txt"), QByteArray("private notes"));

    // The user's own link there, or one in a folder that is not shared, is followed.
    QCOMPARE(::lchown("shared/out.ips", 0, 0), 0);
    QVERIFY2(writeWholeFile("shared/out.ips", bytes("PATCHEOF")).ok(), "own link refused");
    QCOMPARE(*readFile("notes.txt"), QByteArray("PATCHEOF"));
    QCOMPARE(::chmod("shared", 0777), 0);
    QCOMPARE(::lchown("shared/out.ips", 65534, 65534), 0);
    QVERIFY(writeWholeFile("shared/out.ips", bytes("PATCHEOF")).ok());
#endif
}

void TestWholeFile::replacesAnExistingFileWhole()
{
    WorkingDirectory dir;
    writeFile("out.ips", QByteArray(1000, 'x'));

    QVERIFY(writeWholeFile("out.ips", bytes("PATCHEOF")).ok());

    QCOMPARE(*readFile("out.ips"), QByteArray("PATCHEOF"));
    QCOMPARE(entriesOf(dir.path()), QStringList{"out.ips"});
}

void TestWholeFile::failureLeavesNoFileBehind_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    // The temporary file cannot even be made.
    QTest::newRow("missing folder") << "missing/out.ips"
                                    << "No such file or directory";
    // Not even the temporary file is made: a folder is no file to replace.
    QTest::newRow("a folder under the name") << "taken"
                                             << "it is not a regular file";
}

void TestWholeFile::failureLeavesNoFileBehind()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    WorkingDirectory dir;
    QVERIFY(QDir().mkdir("taken"));
    writeFile("taken/keep", "kept");

    const FileResult result = writeWholeFile(path.toStdString(), bytes("PATCHEOF"));

    QVERIFY(!result.ok());
    QVERIFY2(QString::fromStdString(result.error).contains(reason), result.error.c_str());
    QCOMPARE(entriesOf(dir.path()), QStringList{"taken"});
    QCOMPARE(entriesOf(dir.filePath("taken")), QStringList{"keep"});
}

void TestWholeFile::failingCallLeavesTheOldFile_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("written"); // the failure is no reason to leave the file unwritten

    using Call = FaultyRomIo::Call;
    const auto c = [](Call call) { return static_cast<int>(call); };
    QTest::newRow("creating the temporary file") << c(Call::Create) << EACCES << false;
    QTest::newRow("a disk that is full") << c(Call::Write) << ENOSPC << false;
    QTest::newRow("a disk that fails the write") << c(Call::Write) << EIO << false;
    QTest::newRow("flushing to the disk") << c(Call::Sync) << EIO << false;
    QTest::newRow("closing, as a network file system may") << c(Call::Close) << EIO << false;
    QTest::newRow("the rename") << c(Call::Replace) << EACCES << false;
    // The file keeps the user's usual bits, and the directory's flush only makes the new name
    // outlive a power loss.
    QTest::newRow("carrying the old file's bits over") << c(Call::SetPermissions) << EPERM << true;
    QTest::newRow("flushing the directory") << c(Call::SyncDirectory) << EIO << true;
}

void TestWholeFile::failingCallLeavesTheOldFile()
{
    QFETCH(int, call);
    QFETCH(int, error);
    QFETCH(bool, written);
    WorkingDirectory dir;
    writeFile("out.ips", "an older patch");

    FaultyRomIo io(static_cast<FaultyRomIo::Call>(call), 0, error);
    const FileResult result = writeWholeFile("out.ips", bytes("PATCHEOF"), "file.bin", io);

    QCOMPARE(result.ok(), written);
    if (!written)
        QCOMPARE(QString::fromStdString(result.error),
                 QString::fromStdString(VornicEditor::systemErrorText(error)));
    QCOMPARE(*readFile("out.ips"), QByteArray(written ? "PATCHEOF" : "an older patch"));
    QCOMPARE(entriesOf(dir.path()), QStringList{"out.ips"});
    QCOMPARE(io.closes, io.opens);
    // A mode that could not be kept is told, not passed over.
    QCOMPARE(result.notice.find("The mode of") != std::string::npos,
             call == static_cast<int>(FaultyRomIo::Call::SetPermissions));
}

void TestWholeFile::outputTargets_data()
{
    QTest::addColumn<QString>("setup");   // what stands in the folder before the write
    QTest::addColumn<QString>("target");  // the path given
    QTest::addColumn<QString>("error");   // part of the refusal; empty when it is written
    QTest::addColumn<QString>("landsIn"); // the file that then holds the bytes

    const QString longName = QString(246, 'n') + ".ips";
    QTest::newRow("the ROM itself") << ""
                                    << "file.bin"
                                    << "/file.bin"
                                    << "";
    QTest::newRow("the ROM through another path") << ""
                                                  << "sub/../file.bin"
                                                  << "/file.bin"
                                                  << "";
    QTest::newRow("the ROM through a hard link") << "hard link"
                                                 << "hard.ips"
                                                 << "/file.bin"
                                                 << "";
    QTest::newRow("a symlink to the ROM") << "symlink to rom"
                                          << "link.ips"
                                          << "/file.bin"
                                          << "";
    QTest::newRow("a symlink to a file") << "symlink to file"
                                         << "link.ips"
                                         << ""
                                         << "real.ips";
    QTest::newRow("a FIFO") << "fifo"
                            << "pipe.ips"
                            << "it is not a regular file"
                            << "";
    QTest::newRow("a directory") << ""
                                 << "sub"
                                 << "it is not a regular file"
                                 << "";
    QTest::newRow("a read-only directory") << "read-only"
                                           << "ro/out.ips"
                                           << "Permission denied"
                                           << "ro/out.ips";
    QTest::newRow("a 250-byte name") << "" << longName << "" << longName;
    QTest::newRow("an existing file with mode 0600") << "private"
                                                     << "private.ips"
                                                     << ""
                                                     << "private.ips";
}

void TestWholeFile::outputTargets()
{
    QFETCH(QString, setup);
    QFETCH(QString, target);
    QFETCH(QString, error);
    QFETCH(QString, landsIn);
    WorkingDirectory dir;
    const QByteArray rom(64, '\x5A');
    writeFile("file.bin", rom);
    QVERIFY(QDir().mkdir("sub"));
#ifdef Q_OS_UNIX
    if (setup == "hard link")
        QCOMPARE(::link("file.bin", "hard.ips"), 0);
    if (setup == "symlink to rom")
        QVERIFY(QFile::link("file.bin", "link.ips"));
    if (setup == "symlink to file") {
        writeFile("real.ips", "old");
        QVERIFY(QFile::link("real.ips", "link.ips"));
    }
    if (setup == "fifo")
        QCOMPARE(::mkfifo("pipe.ips", 0644), 0);
    if (setup == "read-only") {
        QVERIFY(QDir().mkdir("ro"));
        QCOMPARE(::chmod("ro", 0555), 0);
        // Root writes into any folder: the row runs as an unprivileged user.
        if (VornicTest::runningAsRoot()) {
            const QString failure = VornicTest::failureAsUnprivilegedUser(
                "outputTargets:" + QString(QTest::currentDataTag()));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        landsIn.clear();
    }
    if (setup == "private") {
        writeFile("private.ips", "old");
        QCOMPARE(::chmod("private.ips", 0600), 0);
    }
#else
    if (!setup.isEmpty())
        QSKIP("links, FIFOs and modes are made here with POSIX calls");
#endif

    const FileResult result = writeWholeFile(target.toStdString(), bytes("PATCHEOF"));

    QVERIFY2(result.error.find(error.toStdString()) != std::string::npos &&
                 result.ok() == error.isEmpty(),
             result.error.c_str());
    QCOMPARE(*readFile("file.bin"), rom);
    if (!landsIn.isEmpty())
        QCOMPARE(*readFile(landsIn), QByteArray("PATCHEOF"));
    // No temporary file is left, whatever happened.
    for (const QString& folder : {QString("."), QString("sub"), QString("ro")}) {
        for (const QString& name : entriesOf(dir.filePath(folder)))
            QVERIFY2(!name.endsWith(".tmp"), qPrintable(name));
    }
#ifdef Q_OS_UNIX
    if (setup == "symlink to file")
        QVERIFY(QFileInfo("link.ips").isSymLink());
    if (setup == "private") {
        struct stat st {
        };
        QCOMPARE(::stat("private.ips", &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }
    if (setup == "read-only")
        ::chmod("ro", 0755); // so that the folder can be cleaned up
#endif
}

void TestWholeFile::readsOneByteOfTheRom_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("byte");      // -1: none
    QTest::addColumn<int>("shortSize"); // the size reported when the file is too short
    QTest::addColumn<QString>("error");

    QTest::newRow("the byte at 0x454F45") << 0x454F46 << 0x454F45 << 0x5A << 0 << "";
    QTest::newRow("the first byte") << 16 << 0 << 0x5A << 0 << "";
    QTest::newRow("a 4 MiB ROM ends before 0x454F45")
        << VornicTest::kImageSize << 0x454F45 << -1 << VornicTest::kImageSize << "";
    QTest::newRow("offset at the end") << 16 << 16 << -1 << 16 << "";
    QTest::newRow("no file") << -1 << 0 << -1 << 0 << "No such file or directory";
}

void TestWholeFile::readsOneByteOfTheRom()
{
    QFETCH(int, size);
    QFETCH(int, offset);
    QFETCH(int, byte);
    QFETCH(int, shortSize);
    QFETCH(QString, error);
    WorkingDirectory dir;
    if (size >= 0) {
        QByteArray rom(size, '\0');
        if (offset < size)
            rom[offset] = char(byte);
        writeFile("rom.bin", rom);
    }

    const ByteRead read = readByteAt("rom.bin", offset);

    QCOMPARE(read.byte.has_value(), byte >= 0);
    if (byte >= 0)
        QCOMPARE(int(*read.byte), byte);
    QCOMPARE(read.size, std::int64_t(shortSize));
    QCOMPARE(QString::fromStdString(read.error), error);
}

// With no writer at its other end, opening a FIFO to read would wait for ever.
void TestWholeFile::readingRefusesAFifoWithoutWaiting()
{
#ifndef Q_OS_UNIX
    QSKIP("FIFOs are made here with POSIX calls");
#else
    WorkingDirectory dir;
    QCOMPARE(::mkfifo("rom.bin", 0644), 0);

    const ByteRead read = readByteAt("rom.bin", 0x454F45);

    QVERIFY(!read.byte);
    QCOMPARE(QString::fromStdString(read.error), QString("It is not a regular file"));
#endif
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_cli_whole_file.moc"
