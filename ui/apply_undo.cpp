/*
 * Takes written ROM changes back and makes them again by driving a QUndoStack whose commands write
 * to the ROM. Each command passes its writes, with the bytes it expects to find, to one
 * ApplyStepWriter shared by the whole stack. A command cannot report failure to the stack, so the
 * writer keeps the outcome of the last step and ApplyHistory reads it right after moving the
 * stack. When the write was refused, ApplyHistory moves the stack back with a step that writes
 * nothing, so stack and file stay in line.
 */
#include "ui/apply_undo.h"

#include "patch/change_reversal.h"
#include "text/display_text.h"
#include "ui/error_message.h"
#include "ui/wait_cursor.h"

#include <QKeySequence>
#include <QShortcut>
#include <QStringList>
#include <QToolTip>
#include <QUndoCommand>
#include <QWidget>

namespace VornicEditor
{
namespace
{

// How long the message of a step stays over the Apply button.
constexpr int kMessageMilliseconds = 5000;
// The offsets of a step are listed up to this many; the rest are counted.
constexpr std::size_t kOffsetsShown = 12;

// The first count bytes in upper case, cut off at the array's four: {0x2C, 0x01, 0, 0} with count
// 2 gives "2C 01".
QString hexBytes(const std::array<std::uint8_t, 4>& bytes, std::int32_t count)
{
    QStringList shown;
    for (std::int32_t i = 0; i < count && i < std::int32_t(bytes.size()); ++i)
        shown << QStringLiteral("%1").arg(bytes[std::size_t(i)], 2, 16, QLatin1Char('0')).toUpper();
    return shown.join(' ');
}

class AppliedChange final : public QUndoCommand
{
public:
    AppliedChange(ApplyStepWriter& writer, const QString& what, std::vector<RomChange> changes)
        : writer_(writer), what_(what), changes_(std::move(changes))
    {
    }

    // "Took back Lives (Start With): 0x3882B8 back to 00", or after a redo "Put back ...: 0x3882B8
    // to 09".
    QString message(bool undone) const
    {
        QStringList offsets;
        for (std::size_t i = 0; i < changes_.size() && i < kOffsetsShown; ++i) {
            const RomChange& change = changes_[i];
            const QString offset = QString::fromStdString(hexOffset(change.offset));
            offsets << (undone ? QObject::tr("%1 back to %2") : QObject::tr("%1 to %2"))
                           .arg(offset,
                                hexBytes(undone ? change.before : change.after, change.byteCount));
        }
        // With 15 changes, 12 are listed and the last entry reads "and 3 more".
        if (changes_.size() > kOffsetsShown)
            offsets << QObject::tr("and %1 more").arg(changes_.size() - kOffsetsShown);
        // Both texts go into one arg call, so a "%2" inside what_ is not taken for a placeholder.
        return (undone ? QObject::tr("Took back %1: %2") : QObject::tr("Put back %1: %2"))
            .arg(what_, offsets.join(QStringLiteral(", ")));
    }

    void undo() override
    {
        const std::vector<RomWrite> writes = undoWrites(changes_);
        writer_.write(writes, bytesAfterChange(changes_, writes));
    }
    void redo() override
    {
        // QUndoStack::push calls this too, at once; skipNextStep then keeps the writer from
        // writing.
        const std::vector<RomWrite> writes = redoWrites(changes_);
        writer_.write(writes, bytesBeforeChange(changes_, writes));
    }

private:
    // A reference into ApplyHistory, which declares its stack after the writer, so the commands
    // are destroyed first.
    ApplyStepWriter& writer_;
    QString what_;
    std::vector<RomChange> changes_;
};

} // namespace

void ApplyStepWriter::write(const std::vector<RomWrite>& writes,
                            std::vector<std::array<std::uint8_t, 4>> expected)
{
    // Cleared before the skip check, so a skipped step counts as a success and leaves no old text
    // behind.
    failure.clear();
    notices.clear();
    if (skipNextStep) {
        skipNextStep = false;
        return;
    }
    // A copy, so that the bytes this step expects do not stay in the shared options.
    RomWriteOptions options = romOptions;
    options.expectedBefore = std::move(expected);
    const RomReport report = writeRom(writes, options);
    if (!report.ok()) {
        failure = report.message();
        return;
    }
    notices = report.noticeText();
}

ApplyHistory::ApplyHistory(const RomWriteOptions& romOptions, QWidget* window,
                           QWidget* messageAnchor)
    : QObject(window), window_(window),
      messageAnchor_(messageAnchor), writer_{romOptions, false, {}, {}}
{
    // Also from a confirmation window, which is where the focus goes after some Applies.
    auto* undoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), window);
    undoKey->setContext(Qt::ApplicationShortcut);
    connect(undoKey, &QShortcut::activated, this, &ApplyHistory::undo);
    auto* redoKey = new QShortcut(window);
    redoKey->setKeys(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    redoKey->setContext(Qt::ApplicationShortcut);
    connect(redoKey, &QShortcut::activated, this, &ApplyHistory::redo);
}

void ApplyHistory::recordApply(const QString& what, std::vector<RomChange> changes)
{
    // This must return before skipNextStep is set: with no push to use it up, the flag would
    // swallow the next real undo.
    if (changes.empty())
        return;
    // The Apply has written its bytes already: the push's redo only takes note.
    writer_.skipNextStep = true;
    stack_.push(new AppliedChange(writer_, what, std::move(changes)));
}

void ApplyHistory::startAfresh(const RomWriteOptions& romOptions)
{
    // Clearing deletes the commands without running them, so the ROM is not written.
    stack_.clear();
    // Assigned in place, so the writer keeps the address that later commands refer to.
    writer_ = ApplyStepWriter{romOptions, false, {}, {}};
    lastMessage_.clear();
}

void ApplyHistory::tell(const QString& message)
{
    lastMessage_ = message;
    if (!messageAnchor_)
        return;
    // Above the button, where the pointer that pressed a key elsewhere is unlikely to hide it.
    const QPoint at = messageAnchor_->mapToGlobal(QPoint(0, -messageAnchor_->height()));
    QToolTip::showText(at, message, messageAnchor_, {}, kMessageMilliseconds);
}

void ApplyHistory::undo()
{
    if (!stack_.canUndo()) {
        tell(tr("Nothing to undo"));
        return;
    }
    {
        const WaitCursor waiting;
        stack_.undo();
    }
    if (writer_.failure.empty()) {
        // The index has already moved down, so it now points at the command just undone: from 3 to
        // 2, command(2) is the third step. The cast holds because recordApply alone pushes
        // commands.
        tell(static_cast<const AppliedChange*>(stack_.command(stack_.index()))->message(true));
        showNoticesOfStep();
        return;
    }
    // Copied before the stack moves back, since that step clears failure.
    const QString message = QString::fromStdString(writer_.failure);
    writer_.skipNextStep = true; // the file was not touched: only the stack goes back
    stack_.redo();
    showError(window_, tr("Cannot undo the last Apply.") + '\n' + message);
}

void ApplyHistory::redo()
{
    if (!stack_.canRedo()) {
        tell(tr("Nothing to redo"));
        return;
    }
    {
        const WaitCursor waiting;
        stack_.redo();
    }
    if (writer_.failure.empty()) {
        // Here the index has moved up past the command, hence the minus one: from 2 to 3, the step
        // redone is command(2).
        tell(static_cast<const AppliedChange*>(stack_.command(stack_.index() - 1))->message(false));
        showNoticesOfStep();
        return;
    }
    const QString message = QString::fromStdString(writer_.failure);
    // Without this the step back would try to write the old bytes for a redo that never landed.
    writer_.skipNextStep = true;
    stack_.undo();
    showError(window_, tr("Cannot redo the Apply.") + '\n' + message);
}

void ApplyHistory::showNoticesOfStep()
{
    if (!writer_.notices.empty())
        showNotice(window_, QString::fromStdString(writer_.notices));
}

} // namespace VornicEditor
