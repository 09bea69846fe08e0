/*
 * Adds one button to a notice's box and, on its click, either deletes the journal beside the ROM
 * or renames it to a free name there, then says what came of it. The click handler holds its own
 * copy of the ROM path and a guarded pointer to the window, and both actions work out the
 * journal's path again from the ROM's path.
 */
#include "ui/journal_way_out.h"

#include "files/utf8_path.h"
#include "rom/rom_writer.h"
#include "ui/error_message.h"
#include "ui/journal_step.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>

#include <filesystem>
#include <optional>
#include <system_error>

namespace VornicEditor
{
namespace
{

QString shown(const std::string& name)
{
    return QString::fromStdString(printableName(name));
}

void deleteJournal(QWidget* window, const std::string& romPath)
{
    const std::optional<RomReport> report = runJournalStep(window, romPath, JournalStep::Delete);
    // runJournalStep has shown the failure already; a second message would only repeat it.
    if (!report)
        return;
    const QString journal = shown(journalPathFor(romPath));
    // A step can succeed without deleting anything, as the journal may have gone since the notice
    // was shown.
    showNotice(window, report->journal == JournalFound::Discarded
                           ? QObject::tr("%1 is deleted: nothing was put back into %2, and "
                                         "changes to it can be made again.")
                                 .arg(journal, shown(romPath))
                           : QObject::tr("No journal waits beside %1 any more: nothing was "
                                         "deleted.")
                                 .arg(shown(romPath)));
}

void moveJournalAside(QWidget* window, const std::string& romPath)
{
    const std::string journal = journalPathFor(romPath);
    const std::string aside = asideNameFor(journal);
    // The overload with an error_code reports a failed rename here instead of throwing out of Qt's
    // signal delivery.
    std::error_code failed;
    // The name itself moves, never what a link leads to.
    std::filesystem::rename(pathFromUtf8(journal), pathFromUtf8(aside), failed);
    if (failed) {
        showError(window,
                  QObject::tr("Cannot move %1 aside to %2:\n%3.")
                      .arg(shown(journal), shown(aside), QString::fromStdString(failed.message())));
        return;
    }
    showNotice(window, QObject::tr("%1 was moved aside to %2: changes to %3 can be made again. "
                                   "Delete it once you know you need nothing of it.")
                           .arg(shown(journal), shown(aside), shown(romPath)));
}

} // namespace

std::string asideNameFor(const std::string& journalPath)
{
    std::string name = journalPath + ".aside";
    std::error_code ignored;
    // symlink_status looks at the link itself, so a dangling link still counts as a taken name.
    // With .aside and .aside-2 both present, the loop stops at .aside-3.
    for (int n = 2;
         std::filesystem::exists(std::filesystem::symlink_status(pathFromUtf8(name), ignored)); ++n)
        name = journalPath + ".aside-" + std::to_string(n);
    return name;
}

void offerWayOut(QMessageBox& box, JournalWayOut wayOut, const std::string& romPath)
{
    if (wayOut == JournalWayOut::None)
        return;
    const bool remove = wayOut == JournalWayOut::Delete;
    QPushButton* button =
        box.addButton(remove ? QObject::tr("Delete the journal") : QObject::tr("Move it aside"),
                      QMessageBox::DestructiveRole);
    button->setObjectName(remove ? QStringLiteral("deleteJournal")
                                 : QStringLiteral("moveJournalAside"));
    QWidget* window = box.parentWidget();
    // The box needs a parent: it is the connection's context, and with a null one Qt refuses the
    // connection, so the button would merely close the box.
    QObject::connect(button, &QPushButton::clicked, window,
                     [window = QPointer<QWidget>(window), romPath, remove] {
                         if (!window)
                             return;
                         if (remove)
                             deleteJournal(window, romPath);
                         else
                             moveJournalAside(window, romPath);
                     });
}

} // namespace VornicEditor
