// The editor's command line, read before Qt starts: what opens the window on which ROM, what
// answers and ends, and what is refused in one line.
#include "ui/command_line.h"

#include <QtTest>

#include <sstream>

using VornicEditor::readCommandLine;

// readCommandLine gets its words and both output streams as arguments, so the tests can call it
// directly, without starting a process, and read back what it printed.
class TestCommandLine final : public QObject
{
    Q_OBJECT

private slots:
    void commandLines_data();
    void commandLines();
    void qtOptionsForTheDisplayCheck_data();
    void qtOptionsForTheDisplayCheck();
    void answerThatCannotBePrintedFails();
};

// The columns depend on one another: with status 0 the answer is in out, with status 2 the reason
// is in err, and in both cases rom and qt stay empty even if a ROM was named.
void TestCommandLine::commandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status"); // -1: the window opens
    QTest::addColumn<QString>("rom");
    QTest::addColumn<QString>("out"); // its first line
    QTest::addColumn<QString>("err");
    QTest::addColumn<QStringList>("qt"); // what reaches Qt after the program's name

    QTest::newRow("nothing: file.bin") << QStringList{} << -1 << ""
                                       << ""
                                       << "" << QStringList{};
    QTest::newRow("a ROM") << QStringList{"Vornic (v1.1).bin"} << -1 << "Vornic (v1.1).bin"
                           << ""
                           << "" << QStringList{};
    // The "--" ends the options and is itself dropped: it shows up neither as the ROM nor among
    // the words for Qt.
    QTest::newRow("a ROM named like an option, after --")
        << QStringList{"--", "--help"} << -1 << "--help"
        << ""
        << "" << QStringList{};
    QTest::newRow("a ROM called -") << QStringList{"-"} << -1 << "-"
                                    << ""
                                    << "" << QStringList{};
    QTest::newRow("--help") << QStringList{"--help"} << 0 << ""
                            << "Usage: vornic-editor [QT-OPTION...] [ROM]"
                            << "" << QStringList{};
    QTest::newRow("--help after a ROM") << QStringList{"game.bin", "--help"} << 0 << ""
                                        << "Usage: vornic-editor [QT-OPTION...] [ROM]"
                                        << "" << QStringList{};
    // VORNIC_VERSION has to be a string literal, since it is joined to the text before it at
    // compile time.
    QTest::newRow("--version") << QStringList{"--version"} << 0 << ""
                               << "vornic-editor " VORNIC_VERSION << "" << QStringList{};
    QTest::newRow("an unknown option")
        << QStringList{"-fullscreen", "game.bin"} << 2 << ""
        << ""
        << "vornic-editor: unknown option -fullscreen (see vornic-editor --help)\n"
        << QStringList{};
    // The ROM is taken out from between Qt's words, which keep their order and spelling; -platform
    // draws the next word along as its value.
    QTest::newRow("Qt's options with their values, around a ROM")
        << QStringList{"-platform", "offscreen", "game.bin", "-style=Fusion", "-reverse"} << -1
        << "game.bin"
        << ""
        << "" << QStringList{"-platform", "offscreen", "-style=Fusion", "-reverse"};
    // Here game.bin is the window title, as the value of the option before it, so no ROM is left
    // and rom stays empty.
    QTest::newRow("Qt's option with two dashes, its value a ROM's name")
        << QStringList{"--display", ":1", "--qwindowtitle", "game.bin"} << -1 << ""
        << ""
        << "" << QStringList{"--display", ":1", "--qwindowtitle", "game.bin"};
    QTest::newRow("a ROM named like Qt's option, after --")
        << QStringList{"-style", "Fusion", "--", "-style"} << -1 << "-style"
        << ""
        << "" << QStringList{"-style", "Fusion"};
    QTest::newRow("Qt's option without its value")
        << QStringList{"game.bin", "-platform"} << 2 << ""
        << ""
        << "vornic-editor: Qt's option -platform needs a value (see vornic-editor --help)\n"
        << QStringList{};
    QTest::newRow("Qt's option that takes no \"=\"")
        << QStringList{"-platform=offscreen"} << 2 << ""
        << ""
        << "vornic-editor: Qt's option -platform takes no \"=\": -platform=offscreen (see "
           "vornic-editor --help)\n"
        << QStringList{};
    // The stray 1234 gets no message of its own: the first fault ends the reading with one line.
    QTest::newRow("Qt's option whose value follows \"=\"")
        << QStringList{"-qmljsdebugger", "1234"} << 2 << ""
        << ""
        << "vornic-editor: Qt's option -qmljsdebugger takes its value after \"=\": "
           "-qmljsdebugger (see vornic-editor --help)\n"
        << QStringList{};
    // The hex escape in the literal stops at "[", which is no hex digit, so the word holds the
    // single byte 0x1B. It must come back as the visible text \x1B, because a raw one would start
    // an escape sequence in the terminal.
    QTest::newRow("an option with a control character")
        << QStringList{"--\x1b[2J"} << 2 << ""
        << ""
        << "vornic-editor: unknown option --\\x1B[2J (see vornic-editor --help)\n"
        << QStringList{};
    QTest::newRow("two ROMs") << QStringList{"a.bin", "b.bin"} << 2 << ""
                              << ""
                              << "vornic-editor: one ROM image at most, not 2 (see vornic-editor "
                                 "--help)\n"
                              << QStringList{};
    // An empty word is not the same as no word: the first row of the table opens the window, this
    // one is refused.
    QTest::newRow("an empty name") << QStringList{""} << 2 << ""
                                   << ""
                                   << "vornic-editor: the ROM image's name is empty (see "
                                      "vornic-editor --help)\n"
                                   << QStringList{};
}

void TestCommandLine::commandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, rom);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QStringList, qt);
    std::vector<std::string> words;
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    std::ostringstream printed;
    std::ostringstream errors;

    const VornicEditor::CommandLine commandLine = readCommandLine(words, printed, errors);

    // A missing exit status becomes the table's -1, which works as long as no real status is -1.
    QCOMPARE(commandLine.exitStatus.value_or(-1), status);
    QCOMPARE(QString::fromStdString(commandLine.romPath), rom);
    // The help text runs over several lines, so only the first is compared; err is compared whole,
    // with its final line break.
    QCOMPARE(QString::fromStdString(printed.str()).section('\n', 0, 0), out);
    QCOMPARE(QString::fromStdString(errors.str()), err);
    QStringList toQt;
    for (const std::string& word : commandLine.qtArguments)
        toQt << QString::fromStdString(word);
    QCOMPARE(toQt, qt);
}

// The values of -platform and -display that the display check reads, as Qt reads them.
void TestCommandLine::qtOptionsForTheDisplayCheck_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform"); // "-": none given
    QTest::addColumn<QString>("display");

    QTest::newRow("none") << QStringList{"game.bin", "-reverse"} << "-"
                          << "-";
    QTest::newRow("both, with one dash and with two")
        << QStringList{"-platform", "xcb", "--display", ":1"} << "xcb"
        << ":1";
    // A repeated option is no error; the later value wins, so offscreen replaces xcb.
    QTest::newRow("the last of two")
        << QStringList{"-platform", "xcb", "-platform", "offscreen"} << "offscreen"
        << "-";
    // The words go in pairs: -platform is the title and -display the session, so neither counts as
    // an option and both lookups find nothing.
    QTest::newRow("another option's value named like them")
        << QStringList{"-qwindowtitle", "-platform", "-session", "-display", "game.bin"} << "-"
        << "-";
    // This option carries its value in the same word, so the next word is read as an option again
    // and -display gets :2.
    QTest::newRow("a value after \"=\" named like them")
        << QStringList{"-style=-platform", "-display", ":2"} << "-"
        << ":2";
}

void TestCommandLine::qtOptionsForTheDisplayCheck()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    std::vector<std::string> words;
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    std::ostringstream printed;
    std::ostringstream errors;

    const VornicEditor::CommandLine commandLine = readCommandLine(words, printed, errors);

    QVERIFY2(!commandLine.exitStatus, errors.str().c_str());
    // Turns a missing value into the table's "-", which keeps it apart from a value that is given
    // but empty.
    const auto shown = [](const std::optional<std::string>& value) {
        return value ? QString::fromStdString(*value) : QStringLiteral("-");
    };
    // The name is passed without dashes, and one lookup has to find both the one-dash and the
    // two-dash spelling.
    QCOMPARE(shown(commandLine.qtOption("platform")), platform);
    QCOMPARE(shown(commandLine.qtOption("display")), display);
}

void TestCommandLine::answerThatCannotBePrintedFails()
{
    std::ostringstream closed;
    // With badbit set every write to the stream fails, as when standard output is closed. The
    // expected status 1 differs from 0 for an answer given and 2 for a refused command line.
    closed.setstate(std::ios::badbit);
    std::ostringstream errors;
    QCOMPARE(readCommandLine({"--version"}, closed, errors).exitStatus, std::optional<int>(1));
}

// Only a QCoreApplication is created, so these tests run without a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
