// The way out of a journal that refuses every change, as a button of its notice: delete it, as
// `vornic-patch recover --discard` does (a journal of ours, or any regular file of the user's),
// or, for what that does not delete (a link, a file of another user's in a folder the user may
// change), move it aside beside the ROM under a name of its own. Either is told in a notice
// naming what became of it, or in an error message that names the reason.
#pragma once

#include "ui/journal_notice.h"

#include <string>

class QMessageBox;

namespace VornicEditor
{

// Adds the button for wayOut to box ("deleteJournal" or "moveJournalAside"); none for None.
void offerWayOut(QMessageBox& box, JournalWayOut wayOut, const std::string& romPath);

// Where moving the journal of romPath aside puts it: JOURNAL.aside, or JOURNAL.aside-2, -3...,
// the first name that is free.
std::string asideNameFor(const std::string& journalPath);

} // namespace VornicEditor
