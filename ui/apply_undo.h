// Undo and redo of the Applies of this run, on a QUndoStack: Ctrl+Z takes the last Apply
// back, Ctrl+Shift+Z and Ctrl+Y make it again, as many steps as were applied. Each step is one
// all-or-nothing change of the ROM writer that first checks the bytes are still those the
// step expects, so that a change another program made meanwhile is never overwritten: such a
// step is refused with an error message, and the stack stays where it was. The panel is not
// touched, and no confirmation window opens. A step that landed, and a key with no step left to
// take, is told in a tooltip-style message over the Apply button for a few seconds.
#pragma once

#include "rom/rom_writer.h"

#include <QObject>
#include <QUndoStack>

#include <string>
#include <vector>

class QWidget;

namespace VornicEditor
{

// What the undo commands share: where to write, and how the last step went.
struct ApplyStepWriter {
    RomWriteOptions romOptions;
    // The next step's bytes are already in place: set for the Apply that was just pushed,
    // and for the step that puts the stack back after a refusal.
    bool skipNextStep = false;
    std::string failure; // the writer's message for the last step that was refused
    std::string notices; // what the user should hear about the last step that landed

    void write(const std::vector<RomWrite>& writes,
               std::vector<std::array<std::uint8_t, 4>> expected);
};

class ApplyHistory final : public QObject
{
    Q_OBJECT

public:
    // The shortcuts act in every window of the editor; errors show over window, what a step
    // did over messageAnchor.
    ApplyHistory(const RomWriteOptions& romOptions, QWidget* window, QWidget* messageAnchor);

    // An Apply of the entry named what that landed, with its bytes before and after. One that
    // wrote nothing is not a step.
    void recordApply(const QString& what, std::vector<RomChange> changes);

    void undo();
    void redo();

    // Says message over the Apply button for a few seconds, as a step does.
    void tell(const QString& message);

    // Another ROM: the steps of the one before are forgotten.
    void startAfresh(const RomWriteOptions& romOptions);

    const QUndoStack& stack() const { return stack_; }
    // What the last undo or redo said it did, or that there was nothing to do.
    const QString& lastMessage() const { return lastMessage_; }

private:
    void showNoticesOfStep();

    QWidget* window_;
    QWidget* messageAnchor_;
    QString lastMessage_;
    ApplyStepWriter writer_;
    QUndoStack stack_;
};

} // namespace VornicEditor
