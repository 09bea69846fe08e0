// The real desktop shell against a stand-in for xdg-open: a script first on PATH that records
// its arguments and ends with the status the test chooses, now or after a while.
#include "ui/shell.h"

#include <QtTest>

#include <QElapsedTimer>
#include <QTemporaryDir>

using VornicEditor::desktopShell;

namespace
{

// What the stand-in writes: one argument a line.
QStringList recordedArguments(const QString& file)
{
    QFile record(file);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestDesktopShell final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void openerStatusDecides_data();
    void openerStatusDecides();
    void neverWaitsForTheOpener();
    void missingOpenerSaysSo();

private:
    // Opens target (a path, or an address when web) and waits for the stand-in to end.
    QStringList open(const QString& target, bool web);

    QTemporaryDir bin_;
    QByteArray path_;
    QString failure_;
    int failures_ = 0;
};

void TestDesktopShell::initTestCase()
{
    QVERIFY(bin_.isValid());
    QFile opener(bin_.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\n"
                 "sleep \"${FAKE_OPENER_DELAY:-0}\"\n"
                 "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done"
                 " >\"$FAKE_OPENER_RECORD\"\n"
                 "exit \"${FAKE_OPENER_STATUS:-0}\"\n");
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    path_ = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin_.path()) + ":" + path_);
    qputenv("FAKE_OPENER_RECORD", QFile::encodeName(bin_.filePath("record")));
}

void TestDesktopShell::init()
{
    QFile::remove(bin_.filePath("record"));
    qunsetenv("FAKE_OPENER_DELAY");
    failure_.clear();
    failures_ = 0;
}

void TestDesktopShell::cleanupTestCase()
{
    qputenv("PATH", path_);
}

QStringList TestDesktopShell::open(const QString& target, bool web)
{
    const auto failed = [this](const QString& reason) {
        failure_ = reason;
        ++failures_;
    };
    if (web)
        desktopShell().openWebAddress(QUrl(target), failed);
    else
        desktopShell().openDocument(target, failed);
    const QString record = bin_.filePath("record");
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(record); }, 10000))
        return {};
    // The status comes through the event loop a little after the record is written.
    QTest::qWait(200);
    return recordedArguments(record);
}

void TestDesktopShell::openerStatusDecides_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("web");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason"); // empty: no failure

    // A name no shell may read as a command: it reaches the opener as one argument, unchanged.
    const QString awkward = "/tmp/Rom Map; $(touch pwned) `id` 'x'.html";
    QTest::newRow("opened") << "/tmp/Images/Rom Map.html" << false << 0 << "";
    QTest::newRow("no program for HTML") << awkward << false << 3 << "no program";
    QTest::newRow("the browser fails") << "https://www.qt.io" << true << 4 << "failed";
    QTest::newRow("not there") << "/tmp/none.html" << false << 2 << "not there";
    QTest::newRow("any other status") << "/tmp/x.html" << false << 1 << "status 1";
}

void TestDesktopShell::openerStatusDecides()
{
    QFETCH(QString, target);
    QFETCH(bool, web);
    QFETCH(int, status);
    QFETCH(QString, reason);
    qputenv("FAKE_OPENER_STATUS", QByteArray::number(status));

    const QStringList arguments = open(target, web);
    QCOMPARE(arguments, QStringList{web ? QUrl(target).toString() : target});
    QTRY_COMPARE(failures_, reason.isEmpty() ? 0 : 1);
    QVERIFY2(failure_.contains(reason), qPrintable(failure_));
    QTest::qWait(100);
    QCOMPARE(failures_, reason.isEmpty() ? 0 : 1); // told once
    QVERIFY(!QFileInfo::exists(QDir::current().filePath("pwned")));
}

void TestDesktopShell::neverWaitsForTheOpener()
{
    qputenv("FAKE_OPENER_DELAY", "2");
    qputenv("FAKE_OPENER_STATUS", "3");
    QElapsedTimer clock;
    clock.start();
    desktopShell().openDocument("/tmp/Rom Map.html", [this](const QString& reason) {
        failure_ = reason;
        ++failures_;
    });
    QVERIFY2(clock.elapsed() < 1000, "the call waited for the opener");
    QCOMPARE(failures_, 0);
    // The failure arrives later, through the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(failures_, 1, 10000);
    QVERIFY(failure_.contains("no program"));
}

void TestDesktopShell::missingOpenerSaysSo()
{
    const QByteArray withOpener = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin_.filePath("empty")));
    desktopShell().openDocument("/tmp/Rom Map.html", [this](const QString& reason) {
        failure_ = reason;
        ++failures_;
    });
    QTRY_COMPARE(failures_, 1);
    qputenv("PATH", withOpener);
    QVERIFY2(failure_.contains("xdg-open") && failure_.contains("not installed"),
             qPrintable(failure_));
}

QTEST_GUILESS_MAIN(TestDesktopShell)
#include "tst_desktop_shell.moc"
