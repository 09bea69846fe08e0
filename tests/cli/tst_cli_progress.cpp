// A long change's progress on standard error: shown on a terminal once the work has run for
// VORNIC_PROGRESS_AFTER_MS (about a second unless a test sets it), written over itself and
// gone before the report; never when standard error is redirected, so that what the program
// writes there and on standard output stays byte for byte as without it.
#include "tests/support/cli_runner.h"
#include "tests/support/ips_bytes.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/rom_fixture.h"

#include <QRegularExpression>
#include <QtTest>

using VornicTest::readFile;
using VornicTest::runOnTerminal;
using VornicTest::runTool;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// One-byte records this far apart each take a write of their own.
constexpr int kRecordGap = 100;

QByteArray spreadPatch(int records, int from, char byte)
{
    QByteArray patch = "PATCH";
    for (int i = 0; i < records; ++i)
        patch += VornicTest::literal(quint32(from + i * kRecordGap), QByteArray(1, byte));
    return patch + "EOF";
}

// The progress lines in what a terminal was sent, each as it reads: "Writing: 4% (4096 of …".
QStringList progressLines(const QByteArray& screen)
{
    QStringList lines;
    for (const QString& piece : QString::fromUtf8(screen).split('\r', Qt::SkipEmptyParts))
        if (!piece.trimmed().isEmpty())
            lines << piece.trimmed();
    return lines;
}

// Every line the terminal shows is a progress line, written over the one before, those of shown
// among them in order, and the last is wiped out before the report: the terminal is left on an
// empty line of its own, no newline sent. A run that shows nothing sends no byte at all.
void verifyScreen(const QByteArray& screen, const QStringList& shown)
{
    const QStringList lines = progressLines(screen);
    static const QRegularExpression progress("^(Reading|Writing|Comparing): \\d{1,3}% \\(\\d+ of "
                                             "\\d+ (records|ranges|bytes)\\)$");
    for (const QString& line : lines)
        QVERIFY2(progress.match(line).hasMatch(), qPrintable(line));
    qsizetype from = 0;
    for (const QString& line : shown) {
        from = lines.indexOf(line, from);
        QVERIFY2(from >= 0, qPrintable(line + " not shown in order among: " + lines.join(" | ")));
    }
    QVERIFY(!screen.contains('\n'));
    if (!lines.isEmpty())
        QVERIFY2(QByteArray(screen).replace(' ', "").endsWith("\r\r"),
                 screen.right(80).constData());
    else
        QVERIFY2(screen.isEmpty(), screen.constData());
}

} // namespace

class TestCliProgress final : public QObject
{
    Q_OBJECT

private slots:
    void shownOnATerminalOnly_data();
    void shownOnATerminalOnly();
    void diffShowsItsComparing();
};

void TestCliProgress::shownOnATerminalOnly_data()
{
    QTest::addColumn<QStringList>("patches"); // each one-byte records, 100 bytes apart
    QTest::addColumn<int>("records");         // in each
    QTest::addColumn<QString>("after");       // VORNIC_PROGRESS_AFTER_MS; empty: not set
    QTest::addColumn<QStringList>("shown");   // lines the terminal must show, in order

    QTest::newRow("one IPS patch counts its records")
        << QStringList{"a.ips"} << 100000 << "0"
        << QStringList{
               "Reading: 4% (4096 of 100000 records)", "Reading: 100% (100000 of 100000 records)",
               "Writing: 4% (4096 of 100000 records)", "Writing: 100% (100000 of 100000 records)"};
    QTest::newRow("merged patches count their ranges")
        << QStringList{"a.ips", "b.ips"} << 50000 << "0"
        << QStringList{"Reading: 4% (4096 of 100000 ranges)",
                       "Writing: 100% (100000 of 100000 ranges)"};
    // A change that ends before about a second shows nothing at all: no flicker.
    QTest::newRow("a quick change shows nothing")
        << QStringList{"a.ips"} << 1000 << "" << QStringList{};
}

void TestCliProgress::shownOnATerminalOnly()
{
    QFETCH(QStringList, patches);
    QFETCH(int, records);
    QFETCH(QString, after);
    QFETCH(QStringList, shown);
    WorkingDirectory dir;
    const QByteArray rom(patches.size() * records * kRecordGap, '\0');
    for (int i = 0; i < patches.size(); ++i)
        writeFile(patches[i], spreadPatch(records, i * records * kRecordGap, char(0x40 + i)));
    const QStringList arguments =
        QStringList{"apply-ips"} + patches + QStringList{"--rom", "rom.bin"};
    const QStringList environment =
        after.isEmpty() ? QStringList{} : QStringList{"VORNIC_PROGRESS_AFTER_MS=" + after};

    writeFile("rom.bin", rom);
    const VornicTest::TerminalOutcome onTerminal = runOnTerminal(arguments, environment);
    QCOMPARE(onTerminal.status, 0);
    const QByteArray patched = *readFile("rom.bin");
    QVERIFY(patched != rom);

    verifyScreen(onTerminal.screen, shown);
    if (QTest::currentTestFailed())
        return;

    // Redirected, standard error holds nothing and the report is the terminal run's, byte for
    // byte.
    writeFile("rom.bin", rom);
    for (const QString& setting : environment)
        qputenv(setting.section('=', 0, 0).toUtf8(), setting.section('=', 1).toUtf8());
    const VornicTest::ToolOutcome redirected = runTool(arguments);
    qunsetenv("VORNIC_PROGRESS_AFTER_MS");
    QCOMPARE(redirected.status, 0);
    QCOMPARE(redirected.err, QString());
    QCOMPARE(redirected.outBytes, onTerminal.out);
    QCOMPARE(*readFile("rom.bin"), patched);
}

// diff's BPS patch compares the modified image byte by byte once its index is built: shown on
// the terminal, and the same patch and report either way.
void TestCliProgress::diffShowsItsComparing()
{
    WorkingDirectory dir;
    constexpr int kSize = 256 * 1024;
    QByteArray original(kSize, '\0');
    for (int i = 0; i < kSize; ++i)
        original[i] = char((i * 7919) >> 5);
    QByteArray modified = original;
    for (int i = 0; i < kSize; i += 1000)
        modified[i] = char(modified[i] ^ 0x55);
    writeFile("original.bin", original);
    writeFile("modified.bin", modified);
    const QStringList arguments{"diff", "original.bin", "modified.bin", "-o", "d.bps"};

    const VornicTest::TerminalOutcome onTerminal =
        runOnTerminal(arguments, {"VORNIC_PROGRESS_AFTER_MS=0"});
    QCOMPARE(onTerminal.status, 0);
    verifyScreen(onTerminal.screen, {"Comparing: 100% (262144 of 262144 bytes)"});
    if (QTest::currentTestFailed())
        return;
    const QByteArray patch = *readFile("d.bps");

    qputenv("VORNIC_PROGRESS_AFTER_MS", "0");
    const VornicTest::ToolOutcome redirected = runTool(arguments);
    qunsetenv("VORNIC_PROGRESS_AFTER_MS");
    QCOMPARE(redirected.status, 0);
    QCOMPARE(redirected.err, QString());
    QCOMPARE(redirected.outBytes, onTerminal.out);
    QCOMPARE(*readFile("d.bps"), patch);
}

QTEST_GUILESS_MAIN(TestCliProgress)
#include "tst_cli_progress.moc"
