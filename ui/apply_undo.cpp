/*
 * Turns each recorded Apply into a command on a QUndoStack, whose undo and redo write to the ROM
 * through one shared ApplyStepWriter. The command works out the writes and the bytes expected
 * before them, and the writer keeps the outcome as failure or notices. ApplyHistory reads these
 * right after the stack call, because QUndoStack returns no result. After a refusal it moves the
 * stack back with skipNextStep set, so the position matches the file again.
 */
#include "ui/apply_undo.h"

#include "patch/change_reversal.h"
#include "ui/error_message.h"
#include "ui/wait_cursor.h"

#include <QKeySequence>
#include <QShortcut>
#include <QUndoCommand>
#include <QWidget>

namespace VornicEditor
{
namespace
{

class AppliedChange final : public QUndoCommand
{
public:
    AppliedChange(ApplyStepWriter& writer, std::vector<RomChange> changes)
        : writer_(writer), changes_(std::move(changes))
    {
    }

    void undo() override
    {
        // Undo expects the bytes the change left behind; redo expects those from before it.
        const std::vector<RomWrite> writes = undoWrites(changes_);
        writer_.write(writes, bytesAfterChange(changes_, writes));
    }
    void redo() override
    {
        const std::vector<RomWrite> writes = redoWrites(changes_);
        writer_.write(writes, bytesBeforeChange(changes_, writes));
    }

private:
    // Lives in ApplyHistory, declared ahead of the stack, so it outlives the commands that refer
    // to it.
    ApplyStepWriter& writer_;
    std::vector<RomChange> changes_;
};

} // namespace

void ApplyStepWriter::write(const std::vector<RomWrite>& writes,
                            std::vector<std::array<std::uint8_t, 4>> expected)
{
    // Cleared even for a skipped step, so an old outcome is never taken for this one.
    failure.clear();
    notices.clear();
    if (skipNextStep) {
        skipNextStep = false;
        return;
    }
    RomWriteOptions options = romOptions;
    options.expectedBefore = std::move(expected);
    const RomReport report = writeRom(writes, options);
    if (!report.ok()) {
        failure = report.message();
        return;
    }
    notices = report.noticeText();
}

ApplyHistory::ApplyHistory(const RomWriteOptions& romOptions, QWidget* window)
    : QObject(window), window_(window), writer_{romOptions, false, {}, {}}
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

void ApplyHistory::recordApply(std::vector<RomChange> changes)
{
    if (changes.empty())
        return;
    // The Apply has written its bytes already: the push's redo only takes note.
    writer_.skipNextStep = true;
    stack_.push(new AppliedChange(writer_, std::move(changes)));
}

void ApplyHistory::undo()
{
    // Without this return, an empty stack would run no step and the previous step's notices would
    // show again.
    if (!stack_.canUndo())
        return;
    {
        const WaitCursor waiting;
        stack_.undo();
    }
    if (writer_.failure.empty()) {
        showNoticesOfStep();
        return;
    }
    // Copied first, since the redo below clears failure. With three Applies, a refused undo moves
    // the stack from 3 to 2, and this redo returns it to 3.
    const QString message = QString::fromStdString(writer_.failure);
    writer_.skipNextStep = true; // the file was not touched: only the stack goes back
    stack_.redo();
    showError(window_, tr("Cannot undo the last Apply.") + '\n' + message);
}

void ApplyHistory::redo()
{
    if (!stack_.canRedo())
        return;
    {
        const WaitCursor waiting;
        stack_.redo();
    }
    if (writer_.failure.empty()) {
        showNoticesOfStep();
        return;
    }
    const QString message = QString::fromStdString(writer_.failure);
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
