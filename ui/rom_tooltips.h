// Tooltips that say what the ROM image holds, read at the moment a tooltip opens so that they
// are never stale and the file is never held open: on a list row, what that entry's offsets
// hold now, in the words of `vornic-patch show`; on "Apply", every byte Apply would write now
// with the byte that stands there, for the visible list's selection and the value box. While
// a journal beside the ROM refuses every change, both say so instead of promising a write.
#pragma once

#include "patch/patch_panel.h"
#include "ui/journal_notice.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace VornicEditor
{

class ValueBox;

class RomTooltips final : public QObject
{
    Q_OBJECT

public:
    // Watches the rows of both lists and the Apply button; parented to the Apply button. What
    // Apply would write is read with the value box's text as Apply will take it.
    RomTooltips(const PatchPanel& panel, QListWidget* charactersList, QListWidget* physicsList,
                QPushButton* applyButton, const ValueBox* valueBox = nullptr);

    QString rowTooltip(PatchList list, int row) const;
    QString applyTooltip() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Said where a journal waiting beside the ROM is read as put back.
    QString journalLine() const;
    // What the journal beside the ROM, if any, is now: read once for each tooltip.
    JournalNotice waitingJournal() const;
    // Said while that journal stops every change; empty otherwise.
    QString refusedLine(const JournalNotice& waiting) const;
    // What Apply would write now, or why it would write nothing.
    QStringList applyWrites() const;

    const PatchPanel& panel_;
    QListWidget* charactersList_;
    QListWidget* physicsList_;
    QPushButton* applyButton_;
    const ValueBox* valueBox_;
};

} // namespace VornicEditor
