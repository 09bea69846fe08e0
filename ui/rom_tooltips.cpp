#include "ui/rom_tooltips.h"

#include "patch/apply_preview.h"
#include "patch/entry_state.h"
#include "rom/write_access.h"
#include "text/display_text.h"
#include "ui/journal_notice.h"
#include "ui/value_box.h"

#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QToolTip>

namespace VornicEditor
{
RomTooltips::RomTooltips(const PatchPanel& panel, QListWidget* charactersList,
                         QListWidget* physicsList, QPushButton* applyButton,
                         const ValueBox* valueBox)
    : QObject(applyButton), panel_(panel), charactersList_(charactersList),
      physicsList_(physicsList), applyButton_(applyButton), valueBox_(valueBox)
{
    charactersList_->viewport()->installEventFilter(this);
    physicsList_->viewport()->installEventFilter(this);
    applyButton_->installEventFilter(this);
}

QString RomTooltips::journalLine() const
{
    const std::string& rom = panel_.romOptions().path;
    return tr("As %1 will be once %2, left by an interrupted change, is put back.")
        .arg(QString::fromStdString(printableName(rom)),
             QString::fromStdString(printableName(journalPathFor(rom))));
}

JournalNotice RomTooltips::waitingJournal() const
{
    return lookAtWaitingJournal(panel_.romOptions().path, panel_.romOptions().io);
}

QString RomTooltips::refusedLine(const JournalNotice& waiting) const
{
    if (waiting.kind != WaitingJournal::Refused)
        return {};
    const std::string& rom = panel_.romOptions().path;
    return tr("Apply would be refused: every change to %1 is refused while %2 stays beside it.")
        .arg(QString::fromStdString(printableName(rom)),
             QString::fromStdString(printableName(journalPathFor(rom))));
}

QString RomTooltips::rowTooltip(PatchList list, int row) const
{
    const PatchEntry* entry = findEntry(list, row);
    if (!entry)
        return {};
    const RomWriteOptions& rom = panel_.romOptions();
    // Apply puts a waiting journal back first: the bytes that count are those after it.
    const EntryState state = readEntryState(*entry, rom.path, rom.io, RomView::AfterRecovery);
    QStringList lines{QString::fromUtf8(entry->itemText)};
    if (state.state)
        lines.first() += QStringLiteral(": ") + QString::fromUtf8(switchStateName(*state.state));
    for (const std::string& line : entryStateLines(state))
        lines << QString::fromStdString(line);
    if (state.read.journalApplied)
        lines << journalLine();
    if (const QString refused = refusedLine(waitingJournal()); !refused.isEmpty())
        lines << refused;
    return lines.join('\n');
}

QString RomTooltips::applyTooltip() const
{
    // Whatever is selected, nothing would be written: what it would write is not read.
    const JournalNotice waiting = waitingJournal();
    QStringList lines = waiting.kind == WaitingJournal::Refused
                            ? QStringList{refusedLine(waiting), waiting.refusal}
                            : applyWrites();
    lines << tr("Ctrl+Z undoes an Apply; Ctrl+Shift+Z or Ctrl+Y redoes it.");
    return lines.join('\n');
}

QStringList RomTooltips::applyWrites() const
{
    // A number still being typed counts as Apply will count it, brought within the bounds.
    PatchPanel settled = panel_;
    if (valueBox_)
        settled.setValue(valueBox_->settledValue());
    const ApplyPreview preview = previewApply(settled);
    const QString rom = QString::fromStdString(printableName(panel_.romOptions().path));
    QStringList lines;
    if (!preview.entry) {
        lines << tr("Apply would do nothing: no entry is selected in the list shown.");
    } else if (!preview.read.ok()) {
        lines << tr("What Apply would change cannot be shown:")
              << QString::fromStdString(preview.read.message());
    } else if (preview.bytes.empty()) {
        lines << tr("Apply would do nothing: %1 writes nothing for the value %2.")
                     .arg(QString::fromUtf8(preview.entry->itemText))
                     .arg(preview.value);
    } else {
        if (preview.read.journalApplied)
            lines << journalLine();
        const RomWriteOptions& options = panel_.romOptions();
        // The same words as the refusal would be, so that the tooltip never promises a write.
        if (const std::string refusal =
                writeRefusalOf(options.path, options.io ? *options.io : systemFileIo());
            !refusal.empty())
            lines << tr("Apply would be refused, as %1 cannot be written:").arg(rom)
                  << QString::fromStdString(refusal)
                  << tr("Once it can be written, Apply would write:");
        else
            lines << tr("Apply would write to %1:").arg(rom);
        for (const BytePreview& byte : preview.bytes)
            lines << QStringLiteral("%1: %2 → %3")
                         .arg(QString::fromStdString(hexOffset(byte.offset)))
                         .arg(byte.now)
                         .arg(byte.after);
    }
    return lines;
}

bool RomTooltips::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    if (watched == applyButton_) {
        QToolTip::showText(help->globalPos(), applyTooltip(), applyButton_);
        return true;
    }
    for (QListWidget* list : {charactersList_, physicsList_}) {
        if (watched != list->viewport())
            continue;
        const QListWidgetItem* item = list->itemAt(help->pos());
        if (!item) {
            QToolTip::hideText();
            return true;
        }
        const PatchList which =
            list == charactersList_ ? PatchList::Characters : PatchList::Physics;
        QToolTip::showText(help->globalPos(), rowTooltip(which, list->row(item)), list->viewport(),
                           list->visualItemRect(item));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace VornicEditor
