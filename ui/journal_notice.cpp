#include "ui/journal_notice.h"

#include "rom/rom_writer.h"
#include "ui/error_message.h"

#include <QObject>
#include <QString>

namespace VornicEditor
{

void noticeWaitingJournal(QWidget* window, const std::string& romPath)
{
    const RomReport waiting = lookAtJournal(romPath);
    if (waiting.journal == JournalFound::None && waiting.wouldFail == RomError::None)
        return;
    QString text = QString::fromStdString(waiting.noticeText());
    if (waiting.journal == JournalFound::Waiting)
        text += '\n' + QObject::tr("The tooltips show the bytes %1 holds once the journal is "
                                   "put back.")
                           .arg(QString::fromStdString(printableName(romPath)));
    showNotice(window, text);
}

} // namespace VornicEditor
