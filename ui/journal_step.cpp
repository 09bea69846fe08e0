/*
 * Runs one of two journal operations under a progress dialog and turns a failed report into an
 * error message and an empty result, so that the caller handles only success.
 */
#include "ui/journal_step.h"

#include "ui/error_message.h"
#include "ui/progress_dialog.h"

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
        // The busy cursor, and for a long put-back its progress.
        ChangeProgressDialog progress(window);
        options.progress = &progress;
        report = step == JournalStep::PutBack ? recoverRom(options) : discardJournal(options);
    }
    // The dialog's scope has ended by now, so the error does not compete with it.
    if (!report.ok()) {
        showError(window, QString::fromStdString(report.message()));
        return std::nullopt;
    }
    return report;
}

} // namespace VornicEditor
