// A long change's progress in the window: a patch applied or checked, an interrupted change
// put back. The change runs on the window's thread; for as long as this lives the busy cursor
// says so, and once the work has run about a second (progressDelay) a modal progress dialog
// without Cancel shows how far it has come, "Writing: 450000 of 1000000 records" over the
// percentage, while the window goes on repainting. The writer closes the dialog the moment it
// is done with the ROM. Input that comes meanwhile waits until the change is over, as it
// would without the dialog: nothing can stop a change half-way.
#pragma once

#include "rom/rom_progress.h"
#include "ui/wait_cursor.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstddef>

class QProgressBar;
class QProgressDialog;
class QWidget;

namespace VornicEditor
{

class ChangeProgressDialog final : public RomProgress
{
public:
    explicit ChangeProgressDialog(QWidget* window,
                                  std::chrono::milliseconds after = progressDelay());
    ~ChangeProgressDialog() override;

    // What the change's writes are called: "records" for one IPS patch's, "ranges" for
    // merged patches; "writes" until told.
    void countWritesAs(const QString& noun) { noun_ = noun; }

    void tell(RomStage stage, std::size_t done, std::size_t total) noexcept override;
    void finished() noexcept override;

private:
    QWidget* window_;
    const WaitCursor waiting_;
    QElapsedTimer clock_;
    std::chrono::milliseconds after_;
    QElapsedTimer sinceEvents_;
    RomStage paintedStage_ = RomStage::Reading;
    QPointer<QProgressDialog> dialog_;
    QPointer<QProgressBar> bar_;
    QString noun_;
};

} // namespace VornicEditor
