// The notice of a journal waiting beside the ROM as the editor starts: what each kind of
// journal is told as and which buttons it offers, the interrupted change's writes it lists,
// and what "Put back now" then tells, once, whatever became of the journal meanwhile.
#include "tests/support/journal_builder.h"
#include "tests/support/progress_watch.h"
#include "tests/support/rom_fixture.h"
#include "ui/journal_notice.h"

#include <QtTest>

#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>

using namespace VornicEditor;
using VornicTest::readFile;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

constexpr std::uint8_t kOld = 0xEE;

QByteArray romBefore()
{
    return QByteArray(0x10000, char(kOld));
}

// A change of 0x100 to 07 and 0x10 to 01, cut short after its first write: the ROM as it left
// it. Its journal, as made before the change, is beside it.
QByteArray halfDone()
{
    return QByteArray(romBefore()).replace(0x100, 1, "\x07");
}

QByteArray bothLanded()
{
    return QByteArray(halfDone()).replace(0x10, 1, "\x01");
}

void writeJournalOf(const std::vector<VornicTest::RangeBytes>& ranges)
{
    RomFileStatus status;
    QCOMPARE(systemFileIo().statusOfPath("file.bin", status), 0);
    Journal journal;
    journal.version = 2;
    journal.rom = identityOf(status);
    for (const VornicTest::RangeBytes& range : ranges)
        journal.add(range.offset, range.before, range.after);
    writeFile("file.bin-journal", QByteArray::fromStdString(VornicTest::journalFileBytes(journal)));
}

void writeHalfDoneJournal()
{
    writeJournalOf({{0x100, {kOld}, {0x07}}, {0x10, {kOld}, {0x01}}});
}

// What stands beside file.bin: "none", "interrupted" (the change above), "landed" (that change
// with both writes on the disk), "torn" (an empty journal) or "not a journal".
void plant(const QString& kind)
{
    writeFile("file.bin", kind == "landed" ? bothLanded() : halfDone());
    if (kind == "interrupted" || kind == "landed")
        writeHalfDoneJournal();
    else if (kind == "torn")
        writeFile("file.bin-journal", QByteArray());
    else if (kind == "not a journal")
        writeFile("file.bin-journal", "notes of mine\n");
}

// The buttons of a message box: the object name of each that has one, else its text.
QStringList buttonsOf(const QMessageBox& box)
{
    QStringList names;
    for (const QAbstractButton* button : box.buttons())
        names << (button->objectName().isEmpty() ? button->text() : button->objectName());
    names.sort();
    return names;
}

} // namespace

Q_DECLARE_METATYPE(VornicEditor::WaitingJournal)

class TestJournalNotice final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachJournalIsToldWithWhatItOffers_data();
    void eachJournalIsToldWithWhatItOffers();
    void interruptedChangeIsListedWriteByWrite_data();
    void interruptedChangeIsListedWriteByWrite();
    void putBackNowTellsTheOutcomeOnce_data();
    void putBackNowTellsTheOutcomeOnce();
    void longPutBackShowsItsProgress();
    void commandsOfTheNoticeAreWholeInLinesOfTheirOwn_data();
    void commandsOfTheNoticeAreWholeInLinesOfTheirOwn();

private:
    QMessageBox* onlyMessage() const;

    std::unique_ptr<WorkingDirectory> dir_;
    std::unique_ptr<QWidget> window_;
};

void TestJournalNotice::init()
{
    dir_ = std::make_unique<WorkingDirectory>();
    window_ = std::make_unique<QWidget>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestJournalNotice::cleanup()
{
    window_.reset();
    dir_.reset();
}

// The one message box shown over the window, or null (a failure) when there is none or more.
QMessageBox* TestJournalNotice::onlyMessage() const
{
    const QList<QMessageBox*> boxes = window_->findChildren<QMessageBox*>();
    [&] { QCOMPARE(boxes.size(), 1); }();
    return boxes.size() == 1 ? boxes.first() : nullptr;
}

void TestJournalNotice::eachJournalIsToldWithWhatItOffers_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<WaitingJournal>("kind");
    QTest::addColumn<QString>("box"); // its object name; empty when nothing is shown
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("told"); // the start of the notice

    QTest::newRow("none") << "none" << WaitingJournal::None << "" << QStringList{} << "";
    QTest::newRow("an interrupted change: put back now, or leave it for the next Apply")
        << "interrupted" << WaitingJournal::PutBack << "noticeMessage"
        << QStringList{"leaveForApply", "putBackNow"}
        << "An earlier change to file.bin was interrupted and did not land";
    // Putting its old bytes back would undo a change that is whole on the disk.
    QTest::newRow("a change that landed whole: nothing to put back")
        << "landed" << WaitingJournal::NothingToPutBack << "noticeMessage" << QStringList{"OK"}
        << "An earlier change to file.bin was interrupted after all its bytes were written, so "
           "it is complete and nothing needs putting back: the next Apply keeps it and deletes "
           "file.bin-journal.";
    QTest::newRow("a torn journal: nothing to put back")
        << "torn" << WaitingJournal::NothingToPutBack << "noticeMessage" << QStringList{"OK"}
        << "An earlier change to file.bin was interrupted before it wrote to file.bin";
    QTest::newRow("a file that is no journal: every change refused")
        << "not a journal" << WaitingJournal::Refused << "journalRefusedMessage"
        << QStringList{"OK", "deleteJournal"}
        << "Every change to file.bin is refused while file.bin-journal stays beside it.";
}

void TestJournalNotice::eachJournalIsToldWithWhatItOffers()
{
    QFETCH(QString, journal);
    QFETCH(WaitingJournal, kind);
    QFETCH(QString, box);
    QFETCH(QStringList, buttons);
    QFETCH(QString, told);
    plant(journal);
    const QByteArray rom = *readFile("file.bin");
    const std::optional<QByteArray> journalBytes = readFile("file.bin-journal");

    const JournalNotice notice = lookAtWaitingJournal("file.bin");
    noticeWaitingJournal(window_.get(), "file.bin");

    QCOMPARE(notice.kind, kind);
    QVERIFY2(told.isEmpty() ? notice.text.isEmpty() : notice.text.startsWith(told),
             qPrintable(notice.text));
    if (box.isEmpty()) {
        QVERIFY(window_->findChildren<QMessageBox*>().isEmpty());
    } else {
        QMessageBox* shown = onlyMessage();
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), box);
        QCOMPARE(shown->text(), notice.text);
        QCOMPARE(buttonsOf(*shown), buttons);
    }
    // Telling changes nothing.
    QCOMPARE(*readFile("file.bin"), rom);
    QCOMPARE(readFile("file.bin-journal"), journalBytes);
}

void TestJournalNotice::interruptedChangeIsListedWriteByWrite_data()
{
    QTest::addColumn<int>("writes");
    QTest::addColumn<QString>("more"); // the line after the last write shown, if any

    QTest::newRow("12, all shown") << 12 << "";
    QTest::newRow("13, the last counted") << 13 << "    and 1 more";
}

// Each write as recover --discard lists it, the bytes of one of up to 8 and the length of a
// longer one, up to 12 writes and the rest counted.
void TestJournalNotice::interruptedChangeIsListedWriteByWrite()
{
    QFETCH(int, writes);
    QFETCH(QString, more);
    writeFile("file.bin", romBefore());
    std::vector<VornicTest::RangeBytes> ranges;
    ranges.push_back(
        {0x20, std::vector<std::uint8_t>(8, kOld), std::vector<std::uint8_t>(8, 0x08)});
    ranges.push_back(
        {0x40, std::vector<std::uint8_t>(9, kOld), std::vector<std::uint8_t>(9, 0x09)});
    for (int i = 0; i < writes - 2; ++i)
        ranges.push_back({0x1000 + i, {kOld}, {std::uint8_t(i)}});
    writeJournalOf(ranges);

    const JournalNotice notice = lookAtWaitingJournal("file.bin");

    QCOMPARE(notice.kind, WaitingJournal::PutBack);
    QStringList lines = notice.text.split('\n');
    QVERIFY2(lines.size() == 14 + !more.isEmpty(), qPrintable(notice.text));
    QCOMPARE(lines[0], "An earlier change to file.bin was interrupted and did not land: file.bin "
                       "may hold part of it. file.bin-journal, beside it, holds the old bytes of "
                       "its " +
                           QString::number(writes) + " writes:");
    QCOMPARE(lines[1], "    0x20  old EE EE EE EE EE EE EE EE  new 08 08 08 08 08 08 08 08");
    QCOMPARE(lines[2], "    0x40  9 bytes");
    QCOMPARE(lines[3], "    0x1000  old EE  new 00");
    QCOMPARE(lines[12], "    0x1009  old EE  new 09");
    if (!more.isEmpty())
        QCOMPARE(lines.takeAt(13), more);
    QVERIFY2(lines[13].startsWith("Put them back now, as vornic-patch recover does"),
             qPrintable(lines[13]));
}

void TestJournalNotice::putBackNowTellsTheOutcomeOnce_data()
{
    QTest::addColumn<QString>("meanwhile"); // what became of the journal after the notice
    QTest::addColumn<QString>("box");       // the object name of what is shown then
    QTest::addColumn<QString>("told");      // its whole text
    QTest::addColumn<QByteArray>("rom");    // file.bin afterwards
    QTest::addColumn<bool>("journalStays");

    QTest::newRow("nothing: its old bytes are put back")
        << "nothing"
        << "noticeMessage"
        << "The old bytes of 2 writes were put back from file.bin-journal: file.bin is as it was "
           "before the interrupted change, and file.bin-journal is deleted."
        << romBefore() << false;
    QTest::newRow("cut short")
        << "torn"
        << "noticeMessage"
        << "file.bin-journal was cut short before file.bin changed, so there was nothing to put "
           "back; it is deleted."
        << halfDone() << false;
    QTest::newRow("gone") << "gone"
                          << "noticeMessage"
                          << "No journal waits beside file.bin any more: nothing was put back."
                          << halfDone() << false;
    // The change's last write reached the disk after all: it is whole, and kept.
    QTest::newRow("its change landed whole")
        << "landed"
        << "noticeMessage"
        << "An earlier change to file.bin was interrupted after all its bytes were written: it "
           "was found complete and kept, and file.bin-journal was deleted."
        << bothLanded() << false;
    QTest::newRow("replaced by a file that is no journal") << "not a journal"
                                                           << "errorMessage"
                                                           << "" << halfDone() << true;
}

// An interrupted change of ten thousand one-byte writes, half of them landed: "Put back now"
// shows the window's progress dialog (from the first batch, as the test asks) with the busy
// cursor, and puts every byte back.
void TestJournalNotice::longPutBackShowsItsProgress()
{
    qputenv("VORNIC_PROGRESS_AFTER_MS", "0");
    const auto unset = qScopeGuard([] { qunsetenv("VORNIC_PROGRESS_AFTER_MS"); });
    constexpr int kWrites = 10000;
    QByteArray half = romBefore();
    std::vector<VornicTest::RangeBytes> ranges;
    for (int i = 0; i < kWrites; ++i) {
        ranges.push_back({i * 6, {kOld}, {0x5A}});
        if (i < kWrites / 2)
            half[i * 6] = char(0x5A);
    }
    writeFile("file.bin", half);
    writeJournalOf(ranges);
    noticeWaitingJournal(window_.get(), "file.bin");
    QPointer<QMessageBox> notice = onlyMessage();
    QVERIFY(notice);

    VornicTest::ProgressWatch watch(*window_);
    QTest::mouseClick(notice->findChild<QPushButton*>("putBackNow"), Qt::LeftButton);
    QTRY_VERIFY(!notice);
    watch.stop();

    const VornicTest::ProgressSeen& seen = watch.seen();
    QVERIFY2(seen.labels.contains("Putting back: 10000 of 10000 writes 100%"),
             qPrintable(seen.labels.join(" | ")));
    QVERIFY(seen.busyCursor);
    QVERIFY(!window_->findChild<QProgressDialog*>("changeProgress"));
    QCOMPARE(*readFile("file.bin"), romBefore());
    QVERIFY(!QFileInfo::exists("file.bin-journal"));
    QMessageBox* outcome = onlyMessage();
    QVERIFY(outcome);
    QVERIFY2(outcome->text().startsWith("The old bytes of 10000 writes were put back"),
             qPrintable(outcome->text()));
}

void TestJournalNotice::putBackNowTellsTheOutcomeOnce()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, box);
    QFETCH(QString, told);
    QFETCH(QByteArray, rom);
    QFETCH(bool, journalStays);
    plant("interrupted");
    noticeWaitingJournal(window_.get(), "file.bin");
    QPointer<QMessageBox> notice = onlyMessage();
    QVERIFY(notice);
    if (meanwhile == "torn")
        writeFile("file.bin-journal", QByteArray());
    else if (meanwhile == "gone")
        QVERIFY(QFile::remove("file.bin-journal"));
    else if (meanwhile == "landed")
        writeFile("file.bin", bothLanded());
    else if (meanwhile == "not a journal")
        writeFile("file.bin-journal", "notes of mine\n");

    QTest::mouseClick(notice->findChild<QPushButton*>("putBackNow"), Qt::LeftButton);

    QTRY_VERIFY(!notice);
    QMessageBox* outcome = onlyMessage();
    QVERIFY(outcome);
    QCOMPARE(outcome->objectName(), box);
    if (!told.isEmpty())
        QCOMPARE(outcome->text(), told);
    else
        QVERIFY2(outcome->text().contains("file.bin-journal"), qPrintable(outcome->text()));
    QCOMPARE(*readFile("file.bin"), rom);
    QCOMPARE(QFileInfo::exists("file.bin-journal"), journalStays);
}

// A ROM in a folder of its own, named with a space: the notice's command names it by its full
// path, quoted as one word, in a line that holds the whole command however narrow the box.
void TestJournalNotice::commandsOfTheNoticeAreWholeInLinesOfTheirOwn_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QStringList>("commands"); // ROM stands for the ROM's full path, quoted
    QTest::newRow("interrupted") << "interrupted" << QStringList{"vornic-patch recover --rom ROM"};
    QTest::newRow("refused") << "not a journal"
                             << QStringList{"vornic-patch recover --rom ROM --discard"};
    QTest::newRow("nothing to put back") << "torn" << QStringList{};
}

void TestJournalNotice::commandsOfTheNoticeAreWholeInLinesOfTheirOwn()
{
    QFETCH(QString, journal);
    QFETCH(QStringList, commands);
    QVERIFY(QDir().mkdir("My ROMs"));
    QVERIFY(QDir::setCurrent("My ROMs"));
    plant(journal);
    QVERIFY(QDir::setCurrent(".."));
    const QString rom = QDir::current().absoluteFilePath("My ROMs/file.bin");
    commands.replaceInStrings("ROM", "'" + rom + "'");

    noticeWaitingJournal(window_.get(), "My ROMs/file.bin");
    QMessageBox* shown = onlyMessage();
    QVERIFY(shown);
    QStringList lines;
    for (const QLineEdit* line : shown->findChildren<QLineEdit*>("commandBox")) {
        QVERIFY(line->isReadOnly());
        lines << line->text();
    }
    QCOMPARE(lines, commands);
    for (const QString& command : commands)
        QVERIFY2(shown->text().contains(command), qPrintable(shown->text()));
}

QTEST_MAIN(TestJournalNotice)
#include "tst_journal_notice.moc"
