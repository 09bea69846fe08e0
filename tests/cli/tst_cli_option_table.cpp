// The options of vornic-patch are read from one table (request.h); what tells a user about
// them must agree with it, command by command: the help of each command and of the program,
// the manual page, and the bash completion. An option added to the table and missed in one of
// them, or named there for a command that does not take it, fails here.
#include "cli/help_text.h"
#include "cli/request.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using VornicEditor::Cli::Command;
using VornicEditor::Cli::commandLineOptions;
using VornicEditor::Cli::commandNamed;
using VornicEditor::Cli::commandWord;
using VornicEditor::Cli::OptionSyntax;
using VornicEditor::Cli::OptionValue;

Q_DECLARE_METATYPE(Command)

namespace
{

using Names = QSet<QString>;

// The commands that take options; help and version take none.
constexpr Command kCommands[] = {
    Command::List,     Command::Show, Command::Info, Command::Apply, Command::ApplyIps,
    Command::ApplyBps, Command::Ips,  Command::Bps,  Command::Diff,  Command::Recover};

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Every name of the options the table gives command, or of those whose value is value.
Names tableNames(std::optional<Command> command, std::optional<OptionValue> value = {})
{
    Names names;
    for (const OptionSyntax& option : commandLineOptions()) {
        if ((command && !option.commands.has(*command)) || (value && option.value != *value))
            continue;
        names.insert(fromView(option.name));
        if (!option.shortName.empty())
            names.insert(fromView(option.shortName));
    }
    return names;
}

// Options every command answers before the table is read.
Names withoutHelp(Names names)
{
    for (const char* common : {"-h", "--help", "--version"})
        names.remove(common);
    return names;
}

// The option names at the start of the lines of the text's "Options:" section, such as
// "  -o, --output PATH   ...".
Names helpOptions(const QString& help)
{
    Names names;
    const qsizetype start = help.indexOf("\nOptions:\n");
    if (start < 0)
        return names;
    const qsizetype end = help.indexOf("\n\n", start + 1);
    static const QRegularExpression line("^  (-[-a-z]*)(?:, (-[-a-z]*))?",
                                         QRegularExpression::MultilineOption);
    for (const auto& match : line.globalMatch(help.mid(start, end - start))) {
        for (int group = 1; group <= 2; ++group) {
            if (!match.captured(group).isEmpty())
                names.insert(match.captured(group));
        }
    }
    return withoutHelp(names);
}

QString sourceText(const char* path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The manual page's roff with its escapes taken out: "\-\-dry\-run" reads "--dry-run".
QString plainRoff(QString text)
{
    return text.replace("\\-", "-").replace("\\fR", "").replace("\\fB", "").replace("\\fI", "");
}

Names optionNamesIn(const QString& text)
{
    Names names;
    static const QRegularExpression option("(?:^|[\\s\"])(--?[a-z][-a-z]*)");
    for (const auto& match : option.globalMatch(text))
        names.insert(match.captured(1));
    return names;
}

Names commandWordsIn(const QString& text)
{
    Names words;
    static const QRegularExpression word("[a-z][-a-z]*");
    for (const auto& match : word.globalMatch(text)) {
        if (commandNamed(match.captured(0).toStdString()))
            words.insert(match.captured(0));
    }
    return words;
}

// The manual page's OPTIONS section: each option's names, and the commands its entry names in
// the lines that end in a colon (".BR apply \", \" apply\-ips :").
QHash<QString, Names> manualOptions()
{
    const QString page = plainRoff(sourceText(VORNIC_PATCH_MANUAL));
    const qsizetype start = page.indexOf("\n.SH OPTIONS\n");
    const qsizetype end = page.indexOf("\n.SH ", start + 1);
    QHash<QString, Names> commandsOf;
    for (const QString& entry : page.mid(start, end - start).split("\n.TP\n").mid(1)) {
        const QStringList lines = entry.split('\n');
        Names commands;
        for (const QString& line : lines.mid(1)) {
            if (line.startsWith(".BR ") && line.endsWith(':'))
                commands += commandWordsIn(line);
        }
        for (const QString& name : optionNamesIn(lines[0]))
            commandsOf[name] += commands;
    }
    return commandsOf;
}

// The manual page's SYNOPSIS: the options each command's lines name.
QHash<QString, Names> manualSynopsis()
{
    const QString page = plainRoff(sourceText(VORNIC_PATCH_MANUAL));
    const QString heading = "\n.SH SYNOPSIS\n";
    const qsizetype start = page.indexOf(heading) + heading.size();
    const qsizetype end = page.indexOf("\n.SH ", start);
    QHash<QString, Names> optionsOf;
    for (const QString& form : page.mid(start, end - start).split("\n.br\n")) {
        const QString first = form.section('\n', 0, 0);
        for (const QString& command : commandWordsIn(first.section("vornic-patch", 1)))
            optionsOf[command] += optionNamesIn(form);
    }
    return optionsOf;
}

// The completion's options for each command, from its lines such as
// "apply | apply-ips) options="--rom -o --help" ;;".
QHash<QString, Names> completionOptions()
{
    static const QRegularExpression row("^\\s*([a-z][-a-z| ]*)\\)\\s*options=\"([^\"]*)\"",
                                        QRegularExpression::MultilineOption);
    QHash<QString, Names> optionsOf;
    for (const auto& match : row.globalMatch(sourceText(VORNIC_PATCH_COMPLETION))) {
        const QStringList names = match.captured(2).split(' ', Qt::SkipEmptyParts);
        for (const QString& command : match.captured(1).split('|'))
            optionsOf[command.trimmed()] = withoutHelp(Names(names.begin(), names.end()));
    }
    return optionsOf;
}

// The labels of the completion's case branches that are options alone, such as
// "--rom | -o | --output)": where it completes or skips an option's value.
QList<Names> completionValueLabels()
{
    static const QRegularExpression label("^\\s*(--?[a-z][-a-z]*(?: \\| --?[a-z][-a-z]*)*)\\)",
                                          QRegularExpression::MultilineOption);
    QList<Names> labels;
    for (const auto& match : label.globalMatch(sourceText(VORNIC_PATCH_COMPLETION))) {
        Names names;
        for (const QString& name : match.captured(1).split('|'))
            names.insert(name.trimmed());
        labels.append(names);
    }
    return labels;
}

} // namespace

class TestCliOptionTable final : public QObject
{
    Q_OBJECT

private slots:
    void eachCommandTellsItsOptions_data();
    void eachCommandTellsItsOptions();
    void eachOptionTellsItsCommands();
    void completionCompletesValues();
};

void TestCliOptionTable::eachCommandTellsItsOptions_data()
{
    QTest::addColumn<Command>("command");
    for (const Command command : kCommands)
        QTest::newRow(commandWord(command).data()) << command;
}

// What the table gives a command, and no more, in its help, its synopsis in the manual page
// and its completion.
void TestCliOptionTable::eachCommandTellsItsOptions()
{
    QFETCH(Command, command);
    const QString word = fromView(commandWord(command));
    const Names table = tableNames(command);

    QCOMPARE(helpOptions(QString::fromStdString(VornicEditor::Cli::helpText(command))), table);
    QCOMPARE(completionOptions().value(word), table);
    // The synopsis names an option once, by either of its names.
    Names synopsis = manualSynopsis().value(word);
    for (const OptionSyntax& option : commandLineOptions()) {
        if (!option.shortName.empty() && synopsis.contains(fromView(option.name)) !=
                                             synopsis.contains(fromView(option.shortName)))
            synopsis += {fromView(option.name), fromView(option.shortName)};
    }
    QCOMPARE(synopsis, table);
}

// The program's help lists every option, and the manual page's OPTIONS section names the
// commands that take each.
void TestCliOptionTable::eachOptionTellsItsCommands()
{
    const QString help = QString::fromStdString(VornicEditor::Cli::helpText());
    QCOMPARE(helpOptions(help), tableNames(std::nullopt));
    const QHash<QString, Names> manual = manualOptions();
    for (const OptionSyntax& option : commandLineOptions()) {
        Names commands;
        for (const Command command : kCommands) {
            if (option.commands.has(command))
                commands.insert(fromView(commandWord(command)));
        }
        QCOMPARE(manual.value(fromView(option.name)), commands);
    }
    QCOMPARE(withoutHelp(Names(manual.keyBegin(), manual.keyEnd())), tableNames(std::nullopt));
}

// Every option with a value has its value completed or skipped by the one list of its kind,
// so that a new option with a path is not taken for an entry name.
void TestCliOptionTable::completionCompletesValues()
{
    const Names paths = tableNames(std::nullopt, OptionValue::Path);
    const Names formats = tableNames(std::nullopt, OptionValue::Format);
    const Names texts = tableNames(std::nullopt, OptionValue::Text);
    const QList<Names> labels = completionValueLabels();
    QVERIFY(!labels.isEmpty());
    for (const Names& label : labels)
        QVERIFY2(label == paths || label == formats || label == texts,
                 qPrintable(QStringList(label.begin(), label.end()).join(" | ")));
    QVERIFY(labels.contains(paths));
    QVERIFY(labels.contains(formats));
    QVERIFY(labels.contains(texts));
}

QTEST_GUILESS_MAIN(TestCliOptionTable)
#include "tst_cli_option_table.moc"
