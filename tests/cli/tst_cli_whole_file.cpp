#include "change/patch_file.h"
#include "files/read_whole_file.h"
#include "files/whole_file.h"
#include "tests/support/bps_bytes.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/second_user.h"
#include "tests/support/unprivileged.h"

#include <QtTest>

#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

std::vector<std::uint8_t> bytes(const QByteArray& text)
{
    return {text.begin(), text.end()};
}

QStringList entriesOf(const QString& directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Temporary files anywhere under the folder.
QStringList temporariesUnder(const QString& directory)
{
    QStringList found;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        if (name.endsWith(".tmp"))
            found << name;
    }
    return found;
}

// Runs the steps of a row, each "me: COMMAND" or "other: COMMAND" (the second user's), with sh
// in the working directory. Empty when all of them succeeded.
QString runSteps(const QStringList& steps)
{
    for (const QString& step : steps) {
        const bool other = step.startsWith("other: ");
        const QString command = step.mid(step.indexOf(": ") + 2);
        if (QString failure = VornicTest::shellFailure(command, other); !failure.isEmpty())
            return failure;
    }
    return {};
}

#ifdef Q_OS_UNIX
mode_t modeOf(const QString& path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// The index of the first call of the given kind that writeWholeFile makes for path: a run
// with that call failing logs every call up to it, and writes nothing.
int indexOfFirstCall(FaultyFileIo::Call call, const QString& what, const std::string& path)
{
    FaultyFileIo probe(call, 0, EACCES);
    writeWholeFile(path, bytes("PATCHEOF"), "file.bin", probe);
    for (int i = 0; i < probe.log.size(); ++i) {
        if (probe.log[i].startsWith(what + " "))
            return i;
    }
    return -1;
}

// Makes io run step (as runSteps takes it) just before the first call of the given kind that
// writeWholeFile makes for path, as another program might act at that moment; what went
// wrong with the step lands in failure.
bool runStepAt(FaultyFileIo& io, FaultyFileIo::Call call, const QString& what,
               const std::string& path, const QString& step, QString& failure)
{
    io.hookAtCall = indexOfFirstCall(call, what, path);
    // The write looks names up from the output's folder: the step goes back to the top.
    const qsizetype split = step.indexOf(": ") + 2;
    const QString fromTheTop =
        step.left(split) + "cd '" + QDir::currentPath() + "' && " + step.mid(split);
    io.hook = [&failure, fromTheTop] { failure = runSteps({fromTheTop}); };
    return io.hookAtCall >= 0;
}

// A write of path that dies, as a crash would, just before its first byte: what it leaves.
bool crashWhileWriting(const std::string& path)
{
    const int at = indexOfFirstCall(FaultyFileIo::Call::Write, "write", path);
    const pid_t child = ::fork();
    if (child == 0) {
        FaultyFileIo io;
        io.exitAtCall = at;
        writeWholeFile(path, bytes("PATCHEOF"), "file.bin", io);
        _exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return at >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == FaultyFileIo::kCrashStatus;
}

// Sets the umask for a test and puts the old one back.
class Umask final
{
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};
#endif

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
    void linksOnTheWayAreFollowedOnlyWhereTheSystemWould_data();
    void linksOnTheWayAreFollowedOnlyWhereTheSystemWould();
    void folderSwappedForALinkAfterTheLookIsNotFollowed_data();
    void folderSwappedForALinkAfterTheLookIsNotFollowed();
    void modeComesFromTheFileReplaced_data();
    void modeComesFromTheFileReplaced();
    void temporaryFilesOfACrashGoWithTheNextWrite_data();
    void temporaryFilesOfACrashGoWithTheNextWrite();
    void folderThatCannotBeFlushedIsTold_data();
    void folderThatCannotBeFlushedIsTold();
    void twoWritesOfOneOutputAtOnceBothLand();
    void readsAWholeFile_data();
    void readsAWholeFile();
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

    using Call = FaultyFileIo::Call;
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

    FaultyFileIo io(static_cast<FaultyFileIo::Call>(call), 0, error);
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
             call == static_cast<int>(FaultyFileIo::Call::SetPermissions));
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

// Every name on the way to an output, not only the last one, is followed as the system follows
// it where it keeps the shared-folder rule: another user's link in a sticky folder that anyone
// may write is refused, naming it; the user's own, the folder owner's and any link elsewhere
// are followed, a relative one from the folder that holds it.
void TestWholeFile::linksOnTheWayAreFollowedOnlyWhereTheSystemWould_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("refusal"); // part of it; empty when the file is written
    QTest::addColumn<QString>("landsIn");

    QTest::newRow("another user's link to a folder on the way")
        << QStringList{"other: ln -s ../private shared/sub"} << "shared/sub/notes.txt"
        << "shared/sub is a symbolic link of the user 1001 in the shared folder shared"
        << "";
    QTest::newRow("another user's link behind one of the user's")
        << QStringList{"me: ln -s shared/sub way", "other: ln -s ../private shared/sub"}
        << "way/notes.txt"
        << "shared/sub is a symbolic link of the user 1001"
        << "";
    QTest::newRow("another user's link as the last name")
        << QStringList{"other: ln -s ../private/notes.txt shared/out.ips"} << "shared/out.ips"
        << "shared/out.ips is a symbolic link of the user 1001"
        << "";
    QTest::newRow("a link of the shared folder's owner")
        << QStringList{"other: mkdir -m 1777 shared/theirs && ln -s ../../private "
                       "shared/theirs/sub"}
        << "shared/theirs/sub/notes.txt"
        << ""
        << "private/notes.txt";
    QTest::newRow("the user's own link in the shared folder")
        << QStringList{"me: ln -s ../private shared/sub"} << "shared/sub/notes.txt"
        << ""
        << "private/notes.txt";
    QTest::newRow("another user's link in a folder that is not sticky")
        << QStringList{"other: mkdir -m 0777 shared/open && ln -s ../../private shared/open/sub"}
        << "shared/open/sub/notes.txt"
        << ""
        << "private/notes.txt";
    QTest::newRow("a relative link, from its own folder")
        << QStringList{"me: mkdir sub && printf old > notes.txt && printf old > sub/notes.txt",
                       "me: ln -s notes.txt sub/link"}
        << "sub/link"
        << ""
        << "sub/notes.txt";
    QTest::newRow("a relative link to a folder, from its own folder")
        << QStringList{"me: mkdir -p sub/inner inner && ln -s inner sub/way"} << "sub/way/out.ips"
        << ""
        << "sub/inner/out.ips";
    // The rule is the system's for folders that are sticky and that anyone may write.
    QTest::newRow("another user's link in a sticky folder that not everyone may write")
        << QStringList{"me: mkdir -m 1775 shared/group && chgrp 1001 shared/group",
                       "other: ln -s ../../private shared/group/sub"}
        << "shared/group/sub/notes.txt"
        << ""
        << "private/notes.txt";
    QTest::newRow("the user's own link in another user's shared folder")
        << QStringList{"other: mkdir -m 1777 shared/theirs",
                       "me: ln -s ../../private shared/theirs/sub"}
        << "shared/theirs/sub/notes.txt"
        << ""
        << "private/notes.txt";
    // The refusal names the folder that holds the link met, which a relative link leaves as
    // it was.
    QTest::newRow("another user's link that a relative one of the user's leads to")
        << QStringList{"me: ln -s sub shared/way", "other: ln -s ../private shared/sub"}
        << "shared/way/notes.txt"
        << "shared/sub is a symbolic link of the user 1001 in the shared folder shared"
        << "";
    // Longer than the first buffer the link is read into.
    QTest::newRow("a link whose target is 310 bytes long")
        << QStringList{"me: mkdir sub && ln -s \"$(printf './%.0s' $(seq 150))../private\" "
                       "sub/long"}
        << "sub/long/notes.txt"
        << ""
        << "private/notes.txt";
    QTest::newRow("a link that climbs out of its folder")
        << QStringList{"me: mkdir -p sub/deep && ln -s ../../private sub/deep/up"}
        << "sub/deep/up/notes.txt"
        << ""
        << "private/notes.txt";
}

void TestWholeFile::linksOnTheWayAreFollowedOnlyWhereTheSystemWould()
{
#ifndef Q_OS_UNIX
    QSKIP("links and owners are made here with POSIX calls");
#else
    QFETCH(QStringList, steps);
    QFETCH(QString, target);
    QFETCH(QString, refusal);
    QFETCH(QString, landsIn);
    WorkingDirectory dir;
    QCOMPARE(VornicTest::letTheSecondUserIn(), QString());
    const QString setup = runSteps(QStringList{"me: mkdir private shared && chmod 1777 shared",
                                               "me: printf 'private notes' > private/notes.txt"} +
                                   steps);
    QVERIFY2(setup.isEmpty(), qPrintable(setup));

    const FileResult result = writeWholeFile(target.toStdString(), bytes("PATCHEOF"));

    QVERIFY2(result.ok() == refusal.isEmpty() &&
                 QString::fromStdString(result.error).contains(refusal),
             result.error.c_str());
    if (!landsIn.isEmpty())
        QCOMPARE(*readFile(landsIn), QByteArray("PATCHEOF"));
    if (landsIn != "private/notes.txt")
        QCOMPARE(*readFile("private/notes.txt"), QByteArray("private notes"));
    if (target == "sub/link")
        QCOMPARE(*readFile("notes.txt"), QByteArray("old"));
    if (target == "sub/way/out.ips")
        QVERIFY(!QFileInfo::exists("inner/out.ips"));
    QCOMPARE(temporariesUnder(dir.path()), QStringList());
#endif
}

// A folder on the way that another user swaps for their link once the walk has passed it
// (their own folder in the shared one, which they may rename) does not send the file through
// the link: the write goes on in the folder the walk opened, wherever that now is.
void TestWholeFile::folderSwappedForALinkAfterTheLookIsNotFollowed_data()
{
    QTest::addColumn<int>("call"); // the swap comes just before the first call of this kind
    QTest::addColumn<QString>("what");

    QTest::newRow("as the temporary file is made")
        << static_cast<int>(FaultyFileIo::Call::Create) << "create";
    QTest::newRow("as it takes the name")
        << static_cast<int>(FaultyFileIo::Call::Replace) << "replace";
}

void TestWholeFile::folderSwappedForALinkAfterTheLookIsNotFollowed()
{
#ifndef Q_OS_UNIX
    QSKIP("links and owners are made here with POSIX calls");
#else
    QFETCH(int, call);
    QFETCH(QString, what);
    WorkingDirectory dir;
    QCOMPARE(VornicTest::letTheSecondUserIn(), QString());
    const QString setup = runSteps({"me: mkdir private shared && chmod 1777 shared",
                                    "me: printf 'private notes' > private/notes.txt",
                                    "other: mkdir -m 0777 shared/sub"});
    QVERIFY2(setup.isEmpty(), qPrintable(setup));

    FaultyFileIo io;
    QString swapFailure;
    QVERIFY(runStepAt(io, static_cast<FaultyFileIo::Call>(call), what, "shared/sub/notes.txt",
                      "other: mv shared/sub shared/gone && ln -s ../private shared/sub",
                      swapFailure));
    const FileResult result =
        writeWholeFile("shared/sub/notes.txt", bytes("PATCHEOF"), "file.bin", io);

    QVERIFY2(swapFailure.isEmpty(), qPrintable(swapFailure));
    QVERIFY2(result.ok(), result.error.c_str());
    QVERIFY(QFileInfo("shared/sub").isSymLink());
    QCOMPARE(*readFile("private/notes.txt"), QByteArray("private notes"));
    QCOMPARE(*readFile("shared/gone/notes.txt"), QByteArray("PATCHEOF"));
    QCOMPARE(temporariesUnder(dir.path()), QStringList());
#endif
}

// The new file takes the mode of the file its rename replaces, looked at under the name itself
// in its folder: a file of the user's keeps its bits, another user's gives no more than a new
// file gets (0666 less the umask), and a link or file that another user puts under the name
// after the look gives nothing at all.
void TestWholeFile::modeComesFromTheFileReplaced_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("late"); // a step run just as the temporary file is made
    QTest::addColumn<int>("mode");

    // The umask is 027 here: a new file gets 0640.
    QTest::newRow("no file yet") << QStringList{} << "" << 0640;
    QTest::newRow("the user's file of mode 0600")
        << QStringList{"me: printf old > shared/out.ips && chmod 600 shared/out.ips"} << "" << 0600;
    QTest::newRow("the user's file of mode 0664")
        << QStringList{"me: printf old > shared/out.ips && chmod 664 shared/out.ips"} << "" << 0664;
    QTest::newRow("another user's file of mode 0666")
        << QStringList{"other: printf old > shared/out.ips && chmod 666 shared/out.ips"} << ""
        << 0640;
    QTest::newRow("another user's file of mode 0600")
        << QStringList{"other: printf old > shared/out.ips && chmod 600 shared/out.ips"} << ""
        << 0600;
    QTest::newRow("another user's link to their 0666 file, made after the look")
        << QStringList{} << "other: ln -s theirs shared/out.ips" << 0640;
    QTest::newRow("another user's 0666 file, made after the look")
        << QStringList{} << "other: printf planted > shared/out.ips && chmod 666 shared/out.ips"
        << 0640;
}

void TestWholeFile::modeComesFromTheFileReplaced()
{
#ifndef Q_OS_UNIX
    QSKIP("modes and owners are made here with POSIX calls");
#else
    QFETCH(QStringList, steps);
    QFETCH(QString, late);
    QFETCH(int, mode);
    WorkingDirectory dir;
    const Umask umask(027);
    QCOMPARE(VornicTest::letTheSecondUserIn(), QString());
    const QString setup =
        runSteps(QStringList{"me: mkdir shared && chmod 1777 shared",
                             "other: printf theirs > shared/theirs && chmod 666 shared/theirs"} +
                 steps);
    QVERIFY2(setup.isEmpty(), qPrintable(setup));

    FaultyFileIo io;
    QString lateFailure;
    if (!late.isEmpty())
        QVERIFY(runStepAt(io, FaultyFileIo::Call::Create, "create", "shared/out.ips", late,
                          lateFailure));
    const FileResult result = writeWholeFile("shared/out.ips", bytes("PATCHEOF"), "file.bin", io);

    QVERIFY2(lateFailure.isEmpty(), qPrintable(lateFailure));
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(*readFile("shared/out.ips"), QByteArray("PATCHEOF"));
    QVERIFY(S_ISREG(modeOf("shared/out.ips")));
    QCOMPARE(int(modeOf("shared/out.ips") & 07777), mode);
    QCOMPARE(*readFile("shared/theirs"), QByteArray("theirs"));
    QCOMPARE(int(modeOf("shared/theirs") & 07777), 0666);
#endif
}

// A write that died leaves its temporary file; the next write of the same output removes it,
// but only a file of ours for that output, the user's, no link, and none a writer still holds.
void TestWholeFile::temporaryFilesOfACrashGoWithTheNextWrite_data()
{
    QTest::addColumn<QString>("crashed"); // the output whose write died
    QTest::addColumn<QString>("then");    // what happens to its temporary file (%1) after
    QTest::addColumn<bool>("removed");

    QTest::newRow("left as the crash left it") << "shared/out.ips"
                                               << "" << true;
    QTest::newRow("another output's") << "shared/other.ips"
                                      << "" << false;
    QTest::newRow("another user's, under the name of ours")
        << "shared/out.ips"
        << "me: mv %1 copy && other: cp copy %1" << false;
    QTest::newRow("a link under the name of ours") << "shared/out.ips"
                                                   << "me: mv %1 copy && ln -s ../copy %1" << false;
    QTest::newRow("one a writer still holds") << "shared/out.ips"
                                              << "held" << false;
    // Our names have six hex digits after the prefix: this one, of the user's own, is not ours.
    QTest::newRow("the user's file under our prefix, not hex digits after it")
        << "shared/out.ips"
        << "me: mv %1 %2" << false;
    QTest::newRow("the user's file under our prefix and digits, with more after them")
        << "shared/out.ips"
        << "me: mv %1 %3" << false;
}

void TestWholeFile::temporaryFilesOfACrashGoWithTheNextWrite()
{
#ifndef Q_OS_UNIX
    QSKIP("crashes are made here with fork");
#else
    QFETCH(QString, crashed);
    QFETCH(QString, then);
    QFETCH(bool, removed);
    WorkingDirectory dir;
    QCOMPARE(VornicTest::letTheSecondUserIn(), QString());
    QCOMPARE(runSteps({"me: mkdir shared && chmod 1777 shared"}), QString());
    QVERIFY(crashWhileWriting(crashed.toStdString()));
    const QStringList left = temporariesUnder("shared");
    QCOMPARE(left.size(), 1);
    const QString leftover = QDir(dir.path()).relativeFilePath(left.first());
    QVERIFY(leftover.startsWith("shared/.vp"));
    // The same length, the random part "my-own".
    const QString notOurs = leftover.left(leftover.size() - 10) + "my-own.tmp";
    // Ours, with more before ".tmp".
    const QString longer = leftover.left(leftover.size() - 4) + "-mine.tmp";
    const QString watched = then.contains("%2") ? notOurs : then.contains("%3") ? longer : leftover;
    QFile held(leftover);
    if (then == "held") {
        QVERIFY(held.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    } else if (!then.isEmpty()) {
        const QStringList steps = QString(then)
                                      .replace("%1", leftover)
                                      .replace("%2", notOurs)
                                      .replace("%3", longer)
                                      .split(" && ");
        QString failure;
        QString who = "me: ";
        for (QString step : steps) {
            if (step.startsWith("me: ") || step.startsWith("other: ")) {
                who = step.left(step.indexOf(": ") + 2);
                step = step.mid(who.size());
            }
            failure += runSteps({who + step});
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    const FileResult result = writeWholeFile("shared/out.ips", bytes("PATCHEOF"));

    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(*readFile("shared/out.ips"), QByteArray("PATCHEOF"));
    QCOMPARE(QFileInfo(watched).isSymLink() || QFileInfo::exists(watched), !removed);
    if (then.contains("copy"))
        QVERIFY(QFileInfo::exists("copy"));
#endif
}

// A folder flush that fails after the rename leaves the file whole under its name, and says
// that it may not survive a power loss, with status 1; a file system that cannot flush folders
// at all is no failure.
void TestWholeFile::folderThatCannotBeFlushedIsTold_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");

    QTest::newRow("a disk that fails") << EIO << 1;
    QTest::newRow("a full disk") << ENOSPC << 1;
    QTest::newRow("a file system that cannot flush folders") << EINVAL << 0;
    QTest::newRow("a file system that has no folder flush") << ENOTSUP << 0;
}

void TestWholeFile::folderThatCannotBeFlushedIsTold()
{
    QFETCH(int, error);
    QFETCH(int, status);
    WorkingDirectory dir;
    writeFile("out.ips", "an older patch");

    FaultyFileIo io(FaultyFileIo::Call::SyncDirectory, 0, error);
    const VornicEditor::ChangeOutcome outcome =
        writePatchFile("out.ips", bytes("PATCHEOF"), "file.bin", io);

    QCOMPARE(outcome.status, status);
    QCOMPARE(*readFile("out.ips"), QByteArray("PATCHEOF"));
    if (status == 0) {
        QCOMPARE(QString::fromStdString(outcome.error), QString());
        QCOMPARE(QString::fromStdString(outcome.wroteFile), QString("out.ips"));
    } else {
        const QString expected = "out.ips was written, but its folder could not be flushed to "
                                 "the disk (" +
                                 QString::fromStdString(VornicEditor::systemErrorText(error)) +
                                 "): it may not survive a power loss.";
        QCOMPARE(QString::fromStdString(outcome.error), expected);
    }
    QCOMPARE(entriesOf(dir.path()), QStringList{"out.ips"});
}

// A second write of the output that starts while the first is under way finds the first one's
// temporary file: held by its writer, it is no leftover of a crash, and both writes land whole,
// the later rename last.
void TestWholeFile::twoWritesOfOneOutputAtOnceBothLand()
{
#ifndef Q_OS_UNIX
    QSKIP("a file open for writing cannot be removed on Windows");
#else
    WorkingDirectory dir;
    FaultyFileIo io;
    io.hookAtCall = indexOfFirstCall(FaultyFileIo::Call::Write, "write", "out.ips");
    QVERIFY(io.hookAtCall >= 0);
    FileResult second{"not run"};
    io.hook = [&second] { second = writeWholeFile("out.ips", bytes("SECOND"), "file.bin"); };

    const FileResult first = writeWholeFile("out.ips", bytes("PATCHEOF"), "file.bin", io);

    QVERIFY2(second.ok(), second.error.c_str());
    QVERIFY2(first.ok(), first.error.c_str());
    QCOMPARE(*readFile("out.ips"), QByteArray("PATCHEOF"));
    QCOMPARE(temporariesUnder(dir.path()), QStringList());
#endif
}

void TestWholeFile::readsAWholeFile_data()
{
    QTest::addColumn<QString>("path"); // "rom.bin" is written first
    QTest::addColumn<QString>("error");

    QTest::newRow("a file") << "rom.bin"
                            << "";
    QTest::newRow("no file") << "missing.bin"
                             << "No such file or directory";
    QTest::newRow("a folder") << "."
                              << "It is a directory";
#ifdef Q_OS_LINUX
    // Its size says 0, and it holds more: as a file that grew after its size was taken.
    QTest::newRow("a file that holds more than its size says") << "/proc/self/status"
                                                               << "The file grew while it was read";
#endif
}

void TestWholeFile::readsAWholeFile()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    WorkingDirectory dir;
    const QByteArray rom = VornicTest::varied(70000);
    writeFile("rom.bin", rom);

    const WholeFileRead read = readWholeFile(path.toStdString());

    QCOMPARE(QString::fromStdString(read.error), error);
    if (error.isEmpty())
        QVERIFY(QByteArray(reinterpret_cast<const char*>(read.bytes.data()),
                           qsizetype(read.bytes.size())) == rom);
    else
        QVERIFY(read.bytes.empty());
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_cli_whole_file.moc"
