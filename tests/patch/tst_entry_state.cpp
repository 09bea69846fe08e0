// What readEntryState makes of prepared ROMs: every entry in each of its states, and ROMs that
// cannot be read. The ROM is only ever opened for reading.
#include "patch/entry_state.h"
#include "tests/support/rom_fixture.h"

#include <QtTest>

#include <cerrno>

using namespace VornicEditor;
using VornicTest::kFill;
using VornicTest::kImageSize;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// The system's calls, except that opening for writing fails the test's expectations (it is
// counted and refused), and opening for reading can be refused as an unreadable file would be.
class ReadOnlyFileIo final : public FileIo
{
public:
    // Only openForReading heeds this; the status calls still answer as the system does.
    bool unreadable = false;
    // Counts openExisting and createExclusive, the two calls here that would give a descriptor for
    // writing.
    int writeOpens = 0;
    // Counts successful opens only, so that it can be held against closes: a difference is a
    // descriptor left open.
    int opens = 0;
    int closes = 0;

    int openExisting(const std::string&) override
    {
        ++writeOpens;
        errno = EACCES;
        return -1;
    }
    int openForReading(const std::string& path) override
    {
        if (unreadable) {
            errno = EACCES;
            return -1;
        }
        const int fd = systemFileIo().openForReading(path);
        // Adds 1 for a valid descriptor and 0 for a failed open, which leaves nothing to close.
        opens += fd >= 0;
        return fd;
    }
    int createExclusive(const std::string&, int) override
    {
        ++writeOpens;
        errno = EACCES;
        return -1;
    }
    int openForReadingNoFollow(const std::string& path) override
    {
        // Counted with the other opens, so the tests see a file opened by either call.
        const int fd = systemFileIo().openForReadingNoFollow(path);
        opens += fd >= 0;
        return fd;
    }
    int linkStatus(const std::string& path, RomFileStatus& out) override
    {
        return systemFileIo().linkStatus(path, out);
    }
    int setPermissions(int, int) override
    {
        errno = EACCES;
        return -1;
    }
    std::uint32_t currentUser() override { return systemFileIo().currentUser(); }
    int status(int fd, RomFileStatus& out) override { return systemFileIo().status(fd, out); }
    int statusOfPath(const std::string& path, RomFileStatus& out) override
    {
        return systemFileIo().statusOfPath(path, out);
    }
    int checkWritable(const std::string&) override
    {
        errno = EACCES;
        return -1;
    }
    std::int64_t readAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override
    {
        return systemFileIo().readAt(fd, buffer, count, offset);
    }
    std::int64_t writeAt(int, const void*, std::size_t, std::int64_t) override
    {
        // The error the system itself gives for writing to a descriptor that was opened for
        // reading only.
        errno = EBADF;
        return -1;
    }
    // This call and the ones after it that change files or take a lock simply fail, so a reader
    // that came to need one could not pass unnoticed as long as it checks the result.
    int sync(int) override { return -1; }
    int syncDirectoryOf(const std::string&) override { return -1; }
    int remove(const std::string&) override { return -1; }
    int replace(const std::string&, const std::string&) override { return -1; }
    int copyPermissions(int, const std::string&) override { return -1; }
    int tryLock(int) override { return -1; }
    int close(int fd) override
    {
        ++closes;
        return systemFileIo().close(fd);
    }
};

// A ROM of size bytes of kFill with "3882B8=2C01 A362=05"-style patches put in.
QByteArray preparedRom(const QString& patches, int size = kImageSize)
{
    // Bytes no patch touches keep the fill, which the expected lines show as EE.
    QByteArray rom(size, kFill);
    // With no patches the split gives an empty list, and the ROM stays all fill.
    for (const QString& patch : patches.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = patch.split('=');
        const QByteArray bytes = QByteArray::fromHex(parts[1].toLatin1());
        // As many bytes are replaced as are put in, so the size does not change. "A362=0500" puts
        // 05 at 0xA362 and 00 at 0xA363.
        rom.replace(parts[0].toInt(nullptr, 16), bytes.size(), bytes);
    }
    return rom;
}

// Works for a refusal as well: entryStateLines then gives the reason, which
// unreadableRomGivesTheReason compares.
QStringList linesOf(const EntryState& state)
{
    QStringList lines;
    for (const std::string& line : entryStateLines(state))
        lines << QString::fromStdString(line);
    return lines;
}

} // namespace

class TestEntryState final : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryEntryInEachState_data();
    void readsEveryEntryInEachState();
    void unreadableRomGivesTheReason_data();
    void unreadableRomGivesTheReason();
};

void TestEntryState::readsEveryEntryInEachState_data()
{
    QTest::addColumn<int>("list"); // 0 characters, 1 physics
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("patches");
    QTest::addColumn<QString>("state"); // empty: the entry writes the value and has none
    QTest::addColumn<QStringList>("lines");

    // The low byte comes first: 2C 01 is 0x012C, or 300, and 2C alone is 44. The ROM does not tell
    // how many bytes were meant, so both readings are shown.
    QTest::newRow("Lives 300 reads back as two bytes")
        << 0 << 0 << "3882B8=2C01"
        << ""
        << QStringList{
               "0x3882B8  2C 01  one byte 44, two bytes 300: Apply writes 300 as two bytes"};
    // With a high byte of 0 both readings agree, and a value up to 255 is written as one byte.
    QTest::newRow("Lives 200 reads back as one byte")
        << 0 << 0 << "3882B8=C800"
        << ""
        << QStringList{
               "0x3882B8  C8 00  one byte 200, two bytes 200: Apply writes 200 as one byte"};
    QTest::newRow("Lives 256, the smallest two-byte value")
        << 0 << 0 << "3882B8=0001"
        << ""
        << QStringList{"0x3882B8  00 01  one byte 0, two bytes 256: Apply writes 256 as two bytes"};
    QTest::newRow("Baddy Hit Counter, near the end of the image")
        << 0 << 1 << "3FFA70=6400"
        << ""
        << QStringList{
               "0x3FFA70  64 00  one byte 100, two bytes 100: Apply writes 100 as one byte"};
    // The second offset holds one more than the value, 6 for 5, so its line says so and does not
    // offer 6 as a value to apply.
    QTest::newRow("Banana Counter: the value and the value + 1")
        << 0 << 2 << "A362=0500 A36B=0600"
        << ""
        << QStringList{"0xA362  05 00  one byte 5, two bytes 5: Apply writes 5 as one byte",
                       "0xA36B  06 00  one byte 6, two bytes 6: the value + 1"};
    // Each offset is read by itself: 300 at one and 65535 at the other are both shown, and their
    // disagreement is no error.
    QTest::newRow("Brom (Jump Height) at both its offsets")
        << 1 << 0 << "A362=2C01 3FB964=FFFF"
        << ""
        << QStringList{
               "0xA362  2C 01  one byte 44, two bytes 300: Apply writes 300 as two bytes",
               "0x3FB964  FF FF  one byte 255, two bytes 65535: Apply writes 65535 as two bytes"};
    // Only C8 is shown; the fill byte after it does not belong to the entry, and taken along it
    // would make 0xEEC8.
    QTest::newRow("Animal Jump Height writes one byte, so reads one")
        << 1 << 2 << "3FBA14=C8"
        << "" << QStringList{"0x3FBA14  C8  200: Apply writes 200 as one byte"};

    QTest::newRow("Brom Invinsibelity on") << 0 << 3 << "3FA2A0=60"
                                           << "on" << QStringList{"0x3FA2A0  60"};
    QTest::newRow("Brom Invinsibelity off") << 0 << 3 << "3FA2A0=A4"
                                            << "off" << QStringList{"0x3FA2A0  A4"};
    // Only when the state is neither do the lines add the bytes that were looked for.
    QTest::newRow("Brom Invinsibelity neither")
        << 0 << 3 << "3FA2A0=00"
        << "neither" << QStringList{"0x3FA2A0  00  (on: 60, off: A4)"};
    QTest::newRow("Kill Enemies on Contact on, the offset the caption omits included")
        << 0 << 4 << "3FC746=82 3FD320=82 3FA79B=00 3686A2=EA"
        << "on" << QStringList{"0x3FC746  82", "0x3FD320  82", "0x3FA79B  00", "0x3686A2  EA"};
    // Three of the four bytes are right, but on needs them all. The first offset still holds the
    // fill, and every line then names its expected byte, the matching ones too.
    QTest::newRow("Kill Enemies on Contact with one byte missing is neither")
        << 0 << 4 << "3FD320=82 3FA79B=00 3686A2=EA"
        << "neither"
        << QStringList{"0x3FC746  EE  (on: 82)", "0x3FD320  82  (on: 82)", "0x3FA79B  00  (on: 00)",
                       "0x3686A2  EA  (on: EA)"};
    QTest::newRow("Keep Animals on") << 0 << 5 << "8394=60 3883CB=65"
                                     << "on" << QStringList{"0x8394  60", "0x3883CB  65"};
    // With no off bytes to compare there is nothing an untouched ROM could match, so it cannot be
    // reported as off.
    QTest::newRow("Keep Animals untouched has no off, so is neither")
        << 0 << 5 << ""
        << "neither" << QStringList{"0x8394  EE  (on: 60)", "0x3883CB  EE  (on: 65)"};
    QTest::newRow("Brom Jump Multiple Times on, its only branch")
        << 1 << 1 << "3FB925=29 3FB924=80"
        << "on" << QStringList{"0x3FB925  29", "0x3FB924  80"};
    // Both bytes are present but at each other's offsets, so this fails a reader that compares
    // them without regard to place.
    QTest::newRow("Brom Jump Multiple Times with the bytes swapped is neither")
        << 1 << 1 << "3FB925=80 3FB924=29"
        << "neither" << QStringList{"0x3FB925  80  (on: 29)", "0x3FB924  29  (on: 80)"};
}

void TestEntryState::readsEveryEntryInEachState()
{
    QFETCH(int, list);
    QFETCH(int, index);
    QFETCH(QString, patches);
    QFETCH(QString, state);
    QFETCH(QStringList, lines);
    WorkingDirectory dir;
    writeFile("file.bin", preparedRom(patches));
    const PatchEntry* entry =
        findEntry(list == 0 ? PatchList::Characters : PatchList::Physics, index);
    QVERIFY(entry);

    ReadOnlyFileIo io;
    const EntryState read = readEntryState(*entry, "file.bin", &io);
    QVERIFY2(read.ok(), read.read.message().c_str());
    // Entries that write a value leave state unset, which becomes a null QString; that compares
    // equal to the table's empty text.
    QCOMPARE(read.state ? QString::fromUtf8(switchStateName(*read.state)) : QString(), state);
    QCOMPARE(linesOf(read), lines);
    QCOMPARE(io.writeOpens, 0);
    // One open and one close: all offsets of an entry come through the same descriptor, which is
    // given back.
    QCOMPARE(io.opens, 1);
    QCOMPARE(io.closes, 1);
}

void TestEntryState::unreadableRomGivesTheReason_data()
{
    QTest::addColumn<QString>("rom"); // "missing", "unreadable", "directory" or a size in bytes
    QTest::addColumn<int>("index");   // of the Characters list
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("missing") << "missing" << 0
                             << QStringList{"Cannot read file.bin:", "No such file or directory."};
    // The refusal comes from ReadOnlyFileIo and not from file permissions, which would not stop a
    // test run as root.
    QTest::newRow("unreadable") << "unreadable" << 0
                                << QStringList{"Cannot read file.bin:", "Permission denied."};
    // Linux lets a directory be opened for reading, so it is the kind of file that has to be
    // checked, not just the open.
    QTest::newRow("a directory") << "directory" << 0
                                 << QStringList{"Cannot read file.bin:",
                                                "It is not a regular file."};
    // 4169728 is 0x3FA000, so the file ends before the counter at 0x3FFA70. The message names
    // 0x3FFA71 because the two-byte reading needs the byte after it as well.
    QTest::newRow("too small for the entry")
        << "4169728" << 1
        << QStringList{"Cannot read file.bin:",
                       "The file has 4169728 bytes, but the patch reads up to 0x3FFA71. file.bin "
                       "is smaller than the patch needs and may not be the right ROM image."};
    // The size 0x3882B9 makes 0x3882B8 the last offset: the low byte is there and the high one is
    // not. The whole entry is refused, with no one-byte reading in its place.
    QTest::newRow("one byte short of a two-byte reading")
        << QString::number(0x3882B9) << 0
        << QStringList{"Cannot read file.bin:",
                       "The file has 3703481 bytes, but the patch reads up to 0x3882B9. file.bin "
                       "is smaller than the patch needs and may not be the right ROM image."};
}

void TestEntryState::unreadableRomGivesTheReason()
{
    QFETCH(QString, rom);
    QFETCH(int, index);
    QFETCH(QStringList, lines);
    WorkingDirectory dir;
    ReadOnlyFileIo io;
    // For "missing" no branch applies and no file is made; any text other than the three names is
    // a size in bytes.
    if (rom == "unreadable") {
        writeFile("file.bin", preparedRom(""));
        io.unreadable = true;
    } else if (rom == "directory") {
        QVERIFY(QDir().mkdir("file.bin"));
    } else if (rom != "missing") {
        writeFile("file.bin", preparedRom("", rom.toInt()));
    }

    const EntryState read =
        readEntryState(*findEntry(PatchList::Characters, index), "file.bin", &io);
    QVERIFY(!read.ok());
    // A failed read leaves neither bytes nor a state that could be taken for the ROM's.
    QVERIFY(read.offsets.empty());
    QVERIFY(!read.state);
    QCOMPARE(linesOf(read), lines);
    QCOMPARE(io.writeOpens, 0);
    // Compared with each other and not with 1, since a missing or refused file is never opened,
    // while one refused after opening must still be closed.
    QCOMPARE(io.opens, io.closes);
    // Asking for the state of a missing ROM must not create it.
    if (rom == "missing")
        QVERIFY(!QFileInfo::exists("file.bin"));
}

QTEST_GUILESS_MAIN(TestEntryState)
#include "tst_entry_state.moc"
