#include "ui/command_box.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace VornicEditor
{
namespace
{

// A command starts at its program's name; words: what follows it before the options, each one
// word (the subcommand of vornic-patch, the flag of attrib, the mode of chmod), and whether a
// file's name comes after them.
struct Program {
    QLatin1StringView name;
    int words;
    bool file;
};

constexpr std::array kPrograms{
    Program{QLatin1StringView("vornic-patch"), 1, false},
    Program{QLatin1StringView("attrib"), 1, true},
    Program{QLatin1StringView("chmod"), 1, true},
};

// What may follow "vornic-patch" in a command, so that a sentence about the program is no
// command.
constexpr std::array kSubcommands{
    QLatin1StringView("list"),    QLatin1StringView("show"),      QLatin1StringView("info"),
    QLatin1StringView("apply"),   QLatin1StringView("apply-ips"), QLatin1StringView("apply-bps"),
    QLatin1StringView("ips"),     QLatin1StringView("bps"),       QLatin1StringView("diff"),
    QLatin1StringView("recover"), QLatin1StringView("help")};

// The options of vornic-patch that the messages give with a file's name after them.
constexpr std::array kOptionsWithFile{QLatin1StringView("--rom"), QLatin1StringView("--output"),
                                      QLatin1StringView("--undo-ips")};

// Where the word that starts at at ends, one past it; -1 when it is no whole word (a quote
// left open). A quoted word is quoted as the prompt quotes it: "..." on Windows, '...' with
// '\'' for a ' elsewhere. A plain word ends before a space, or before the full stop, comma,
// colon, semicolon or bracket that ends the sentence around it.
qsizetype wordEnd(const QString& text, qsizetype at)
{
    if (at >= text.size())
        return -1;
    const QChar first = text[at];
    if (first == '"') {
        const qsizetype close = text.indexOf('"', at + 1);
        return close < 0 ? -1 : close + 1;
    }
    if (first == '\'') {
        qsizetype close = text.indexOf('\'', at + 1);
        while (close >= 0 && text.mid(close + 1, 3) == QLatin1StringView("\\''"))
            close = text.indexOf('\'', close + 4);
        return close < 0 ? -1 : close + 1;
    }
    qsizetype end = at;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    while (end > at && QStringView(u".,:;)").contains(text[end - 1]))
        --end;
    return end > at ? end : -1;
}

// The command that starts at at with program, or empty when what follows is not one.
QString commandAt(const QString& text, qsizetype at, const Program& program)
{
    qsizetype end = at + program.name.size();
    const auto nextWord = [&]() -> qsizetype {
        if (end >= text.size() || text[end] != ' ')
            return -1;
        return wordEnd(text, end + 1);
    };
    for (int i = 0; i < program.words; ++i) {
        const qsizetype wordStop = nextWord();
        if (wordStop < 0)
            return {};
        const QString word = text.mid(end + 1, wordStop - end - 1);
        if (program.name == QLatin1StringView("vornic-patch") &&
            std::find(kSubcommands.begin(), kSubcommands.end(), word) == kSubcommands.end())
            return {};
        end = wordStop;
    }
    if (program.file) {
        const qsizetype fileStop = nextWord();
        if (fileStop < 0)
            return {};
        end = fileStop;
    }
    // Options, each perhaps with the file it names.
    while (end + 2 < text.size() && text.mid(end, 3) == QLatin1StringView(" --")) {
        const qsizetype optionStart = end + 1;
        const qsizetype optionStop = nextWord();
        if (optionStop < 0)
            break;
        const QString option = text.mid(optionStart, optionStop - optionStart);
        const bool takesFile = std::find(kOptionsWithFile.begin(), kOptionsWithFile.end(),
                                         option) != kOptionsWithFile.end();
        end = optionStop;
        if (!takesFile)
            continue;
        const qsizetype fileStop = nextWord();
        if (fileStop < 0)
            return {};
        end = fileStop;
    }
    return text.mid(at, end - at);
}

} // namespace

QStringList commandsIn(const QString& text)
{
    QStringList commands;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (at > 0 && !text[at - 1].isSpace() && text[at - 1] != '(')
            continue;
        for (const Program& program : kPrograms) {
            if (!QStringView(text).sliced(at).startsWith(program.name))
                continue;
            if (const QString command = commandAt(text, at, program); !command.isEmpty()) {
                commands << command;
                at += command.size() - 1;
            }
            break;
        }
    }
    return commands;
}

void showCommandsOf(QMessageBox& box)
{
    const QStringList commands = commandsIn(box.text());
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* buttons = box.findChild<QDialogButtonBox*>(QStringLiteral("qt_msgbox_buttonbox"));
    if (commands.isEmpty() || !grid || !text || !buttons)
        return;
    int textRow = 0, textColumn = 0, buttonsRow = 0, buttonsColumn = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(text), &textRow, &textColumn, &rows, &columns);
    grid->getItemPosition(grid->indexOf(buttons), &buttonsRow, &buttonsColumn, &rows, &columns);

    auto* lines = new QWidget(&box);
    auto* layout = new QVBoxLayout(lines);
    layout->setContentsMargins(0, 0, 0, 0);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // As wide as the longest command up to a limit; a longer one scrolls within its line.
    constexpr int kWidestLine = 560;
    for (const QString& command : commands) {
        auto* line = new QLineEdit(command, lines);
        line->setObjectName(QStringLiteral("commandBox"));
        line->setReadOnly(true);
        line->setFont(fixed);
        line->setCursorPosition(0);
        line->setToolTip(QObject::tr("The command whole: select it and copy it (Ctrl+C)"));
        // The size hint is 17 characters' room plus the style's frame and margins.
        const QFontMetrics metrics(fixed);
        const int frame =
            line->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
        line->setMinimumWidth(qMin(metrics.horizontalAdvance(command) + frame + 2, kWidestLine));
        layout->addWidget(line);
    }
    // The lines go between the text and the buttons, in the text's column.
    grid->removeWidget(buttons);
    grid->addWidget(lines, buttonsRow, textColumn);
    grid->addWidget(buttons, buttonsRow + 1, buttonsColumn, rows, columns);
}

} // namespace VornicEditor
