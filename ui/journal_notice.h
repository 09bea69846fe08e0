// The notice the editor shows as it starts when a journal waits beside the ROM.
//
// A journal of ours left by an interrupted change is told with what that change was (its
// writes, as `vornic-patch recover --discard` lists them), that it did not land, and a choice:
// put the old bytes back now, as `vornic-patch recover` does, or leave the journal for the next
// Apply, which puts them back first. A torn one is told as what the next Apply deletes. A
// journal that stops every change (another user's, a symbolic link, one of a ROM changed since,
// one that cannot be read...) is told as refused: why, whose it is, and the one way out that
// works for this user. While another program holds the ROM's lock, its journal is that
// program's change under way, not an interrupted one, and is told so. While it stays, the tooltips
// say that Apply will be refused. Nothing is shown when no journal waits.
#pragma once

#include <QString>

#include <string>

class QWidget;

namespace VornicEditor
{

class FileIo;

enum class WaitingJournal {
    None,             // nothing to tell
    PutBack,          // ours, whole: the next Apply puts its old bytes back first
    NothingToPutBack, // ours, cut short before the ROM changed or landed whole: the next
                      // Apply deletes it
    Refused,          // every change is refused while it stays
    BeingChanged,     // another program holds the ROM's lock: its change is under way now
};

// What the notice of a refused journal offers to do about it, where this user may.
enum class JournalWayOut {
    None,      // nothing this user can do now (or only once it can be read)
    Delete,    // delete it, as `vornic-patch recover --discard` does: ours, or a file of the user's
    MoveAside, // give it another name beside the ROM: a link, or a file that is not the user's
};

struct JournalNotice {
    WaitingJournal kind = WaitingJournal::None;
    QString text;
    // Refused: why, in one sentence, for the tooltips.
    QString refusal;
    JournalWayOut wayOut = JournalWayOut::None; // Refused: the button the notice offers
};

// What the notice says about the journal beside the ROM at romPath, read now without writing.
JournalNotice lookAtWaitingJournal(const std::string& romPath, FileIo* io = nullptr);

// Shows the notice over window, without blocking; for a journal to put back it offers "Put
// back now" (object name "putBackNow") and "Leave it for the next Apply" ("leaveForApply"); for
// a journal of a change another program is making now, "Look again" ("lookAgain"), which tells
// the journal anew.
// Its object name is "noticeMessage", or "journalRefusedMessage" for a refused journal, which
// offers its way out as a button: "deleteJournal" or "moveJournalAside" (journal_way_out.h).
void noticeWaitingJournal(QWidget* window, const std::string& romPath);

} // namespace VornicEditor
