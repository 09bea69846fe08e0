#include "ui/progress_dialog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QProgressDialog>

namespace VornicEditor
{
namespace
{

// How often the window gets to repaint while a change runs: smooth to the eye, and cheap
// beside the change's own work.
constexpr qint64 kBetweenRepaints = 30;

QString doing(RomStage stage)
{
    switch (stage) {
    case RomStage::Reading:
        return QObject::tr("Reading");
    case RomStage::Writing:
        return QObject::tr("Writing");
    case RomStage::PuttingBack:
        return QObject::tr("Putting back");
    case RomStage::Comparing:
        return QObject::tr("Comparing");
    }
    return {};
}

} // namespace

ChangeProgressDialog::ChangeProgressDialog(QWidget* window, std::chrono::milliseconds after)
    : window_(window), after_(after), noun_(QObject::tr("writes"))
{
    clock_.start();
}

ChangeProgressDialog::~ChangeProgressDialog()
{
    finished();
}

void ChangeProgressDialog::tell(RomStage stage, std::size_t done, std::size_t total) noexcept
{
    if (total == 0 || clock_.elapsed() < after_.count())
        return;
    try {
        if (!dialog_) {
            // No Cancel: a change cannot be stopped half-way.
            dialog_ = new QProgressDialog(QString(), QString(), 0, 100, window_);
            dialog_->setObjectName(QStringLiteral("changeProgress"));
            dialog_->setWindowTitle(QObject::tr("Vornic Editor"));
            dialog_->setWindowModality(Qt::ApplicationModal);
            dialog_->setMinimumDuration(0);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->setMinimumWidth(360);
            // The bar is set through its own pointer: a modal dialog's setValue would handle
            // every event waiting, the user's clicks too, in the middle of the change.
            bar_ = new QProgressBar(dialog_);
            bar_->setRange(0, 100);
            dialog_->setBar(bar_);
        }
        // A journal's ranges are what the window's put-back notice calls its writes.
        const QString noun = stage == RomStage::PuttingBack ? QObject::tr("writes")
                             : stage == RomStage::Comparing ? QObject::tr("bytes")
                                                            : noun_;
        dialog_->setLabelText(
            QObject::tr("%1: %2 of %3 %4").arg(doing(stage)).arg(done).arg(total).arg(noun));
        bar_->setValue(static_cast<int>(done * 100 / total));
        if (!dialog_->isVisible())
            dialog_->show();
        // A new stage and the end of one are painted at once, the rest now and then.
        if (!sinceEvents_.isValid() || stage != paintedStage_ || done == total ||
            sinceEvents_.elapsed() >= kBetweenRepaints) {
            // Repaints and timers only: what the user types or clicks waits for the change.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceEvents_.start();
            paintedStage_ = stage;
        }
    } catch (...) {
        // A dialog that cannot be shown is no reason to stop a change.
    }
}

void ChangeProgressDialog::finished() noexcept
{
    if (dialog_)
        delete dialog_.data();
}

} // namespace VornicEditor
