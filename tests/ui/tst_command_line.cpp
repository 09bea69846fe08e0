// The editor's command line, read before Qt starts: what opens the window on which ROM, what
// answers and ends, and what is refused in one line.
#include "ui/command_line.h"

#include <QtTest>

#include <sstream>

using VornicEditor::readCommandLine;

class TestCommandLine final : public QObject
{
    Q_OBJECT

private slots:
    void commandLines_data();
    void commandLines();
    void answerThatCannotBePrintedFails();
};

void TestCommandLine::commandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status"); // -1: the window opens
    QTest::addColumn<QString>("rom");
    QTest::addColumn<QString>("out"); // its first line
    QTest::addColumn<QString>("err");

    QTest::newRow("nothing: file.bin") << QStringList{} << -1 << ""
                                       << ""
                                       << "";
    QTest::newRow("a ROM") << QStringList{"Vornic (v1.1).bin"} << -1 << "Vornic (v1.1).bin"
                           << ""
                           << "";
    QTest::newRow("a ROM named like an option, after --")
        << QStringList{"--", "--help"} << -1 << "--help"
        << ""
        << "";
    QTest::newRow("a ROM called -") << QStringList{"-"} << -1 << "-"
                                    << ""
                                    << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << ""
                            << "Usage: vornic-editor [ROM]"
                            << "";
    QTest::newRow("--help after a ROM") << QStringList{"game.bin", "--help"} << 0 << ""
                                        << "Usage: vornic-editor [ROM]"
                                        << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << ""
                               << "vornic-editor " VORNIC_VERSION << "";
    QTest::newRow("an unknown option")
        << QStringList{"-platform", "offscreen"} << 2 << ""
        << ""
        << "vornic-editor: unknown option -platform (see vornic-editor --help)\n";
    QTest::newRow("an option with a control character")
        << QStringList{"--\x1b[2J"} << 2 << ""
        << ""
        << "vornic-editor: unknown option --\\x1B[2J (see vornic-editor --help)\n";
    QTest::newRow("two ROMs") << QStringList{"a.bin", "b.bin"} << 2 << ""
                              << ""
                              << "vornic-editor: one ROM image at most, not 2 (see vornic-editor "
                                 "--help)\n";
    QTest::newRow("an empty name") << QStringList{""} << 2 << ""
                                   << ""
                                   << "vornic-editor: the ROM image's name is empty (see "
                                      "vornic-editor --help)\n";
}

void TestCommandLine::commandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, rom);
    QFETCH(QString, out);
    QFETCH(QString, err);
    std::vector<std::string> words;
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    std::ostringstream printed;
    std::ostringstream errors;

    const VornicEditor::CommandLine commandLine = readCommandLine(words, printed, errors);

    QCOMPARE(commandLine.exitStatus.value_or(-1), status);
    QCOMPARE(QString::fromStdString(commandLine.romPath), rom);
    QCOMPARE(QString::fromStdString(printed.str()).section('\n', 0, 0), out);
    QCOMPARE(QString::fromStdString(errors.str()), err);
}

void TestCommandLine::answerThatCannotBePrintedFails()
{
    std::ostringstream closed;
    closed.setstate(std::ios::badbit);
    std::ostringstream errors;
    QCOMPARE(readCommandLine({"--version"}, closed, errors).exitStatus, std::optional<int>(1));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
