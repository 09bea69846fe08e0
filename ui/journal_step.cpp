#include "ui/journal_step.h"

#include "ui/error_message.h"
#include "ui/wait_cursor.h"

#include <QString>

namespace VornicEditor
{

std::optional<RomReport> runJournalStep(QWidget* window, const std::string& romPath,
                                        JournalStep step)
{
    RomWriteOptions options;
    options.path = romPath;
    RomReport report;
    {
        const WaitCursor waiting;
        report = step == JournalStep::PutBack ? recoverRom(options) : discardJournal(options);
    }
    if (!report.ok()) {
        showError(window, QString::fromStdString(report.message()));
        return std::nullopt;
    }
    return report;
}

} // namespace VornicEditor
