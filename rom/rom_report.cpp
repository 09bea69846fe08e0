// The writer's reports in words: the one message of a failure, and the notices that go with
// a change whether it failed or not.
#include "rom/rom_writer.h"
#include "rom/shared_folder_links.h"
#include "text/display_text.h"

#include <array>
#include <cerrno>

namespace VornicEditor
{
namespace
{

// The leading space and the brackets are part of the result, so it can be appended straight after
// a word, and an error of 0 adds nothing.
std::string reasonIn(int systemError)
{
    return systemError != 0 ? " (" + systemErrorText(systemError) + ")" : std::string();
}

// Why a journal under the name is not trusted, as the end of "J ... ".
std::string troubleText(JournalTrouble trouble, std::uint32_t owner, const std::string& file)
{
    // The phrases have no full stop, because journalRefusal carries the sentence on after them
    // with ", so it was left alone".
    switch (trouble) {
    case JournalTrouble::None:
    case JournalTrouble::NotOurFormat:
        return "is no journal of this program";
    case JournalTrouble::SymbolicLink:
        return "is a symbolic link, which a journal of this program never is";
    case JournalTrouble::NotRegularFile:
        return "is not a regular file";
    case JournalTrouble::OtherOwner:
        return "belongs to the user " + printableName(userName(owner)) +
               ", who is neither the user running this program nor the owner of " + file;
    case JournalTrouble::WritableByOthers:
        return "(owned by the user " + printableName(userName(owner)) +
               ") can be written by other users than its owner";
    case JournalTrouble::TooLarge:
        return "is larger than any journal of " + file + " can be";
    case JournalTrouble::HardLinked:
        return "has another name as well (a hard link), which a journal of this program never "
               "has";
    case JournalTrouble::SelfContradictory:
        return "holds overlapping ranges with different old bytes, which no change of this "
               "program leaves";
    case JournalTrouble::OtherRom:
        return "belongs to another file, or to this one at another size";
    }
    // Every enumerator returns above, so this is reached only by a value outside the enumeration.
    return {};
}

} // namespace

// Words the refusals that a journal causes, for two callers: message(), through stoppedByJournal,
// passes the report's own error, and notices() passes what a real change would meet after a dry
// run. That is why the refusal is a parameter and is not read from the report.
std::string RomReport::journalRefusal(RomError refusal, int reason) const
{
    const std::string file = printableName(path);
    const std::string journalFile = printableName(journalPath);
    // The commands are made from the path as it is stored, while the sentences around them show
    // its printable form.
    const std::string recover = recoverCommand(path);
    const std::string discard = recoverCommand(path, true);
    switch (refusal) {
    case RomError::ForeignJournal:
        return journalFile + ", beside it, " + troubleText(journalTrouble, journalOwner, file) +
               ", so it was left alone. Once " + file + " is known to be right, move " +
               journalFile + " away (" + discard +
               " deletes it when it is a journal of this program).";
    case RomError::RomChangedSince:
        // Two findings of rule J2 end here. With the flag set, the ranges may hold nothing but old
        // and new bytes and the ROM still differs elsewhere, which only the CRC-32 shows. Without
        // it, a byte inside the ranges is neither old nor new.
        if (journalChecksumDiffers)
            return journalFile + " holds the old bytes of an interrupted change, but " + file +
                   " is not the file that change began on: with those old bytes back, its "
                   "CRC-32 is not the one the journal holds (a restored copy, or another "
                   "program's write), so nothing was put back. If " +
                   file + " is right as it is, " + discard + " deletes " + journalFile + ".";
        return journalFile + " holds the old bytes of an interrupted change, but " + file +
               " changed after the interrupted change (a restored copy, or another program's "
               "write): it holds bytes that are neither those from before that change nor "
               "those it wrote, so nothing was put back. If " +
               file + " is right as it is, " + discard + " deletes " + journalFile + ".";
    case RomError::EarlierJournal:
        // A journal of version 1 has no new bytes to compare the ROM with, so the choice is left
        // to the user, and the text offers both commands.
        return journalFile +
               " was left by an interrupted change of an earlier version of this "
               "program, whose journals cannot tell whether " +
               file + " changed since. " + recover + " puts its old bytes back; " + discard +
               " deletes it.";
    case RomError::RecoveryFailed: {
        // With a reason of 0 this is empty, and the sentences below end cleanly without a colon
        // that leads nowhere.
        const std::string why = reason != 0 ? ": " + systemErrorText(reason) : "";
        // Only recover puts a journal of the earliest format back.
        const std::string nextTry = journalEarlier ? recover : "the next change, or " + recover;
        // An unreadable journal is told apart first, because then it is not even known whether a
        // change was interrupted. The two texts after it may say that one was, as the journal
        // itself could be read.
        if (journalUnread == JournalUnread::Journal)
            return journalFile + ", beside it, cannot be read" + why +
                   ". Whether an earlier change was interrupted cannot be told, so nothing was "
                   "put back. Once it can be read, " +
                   recover + " deals with it; " + discard + " deletes it.";
        if (journalUnread == JournalUnread::Rom)
            return "Reading " + file + " to check " + journalFile +
                   ", left by an interrupted change, failed" + why + ". Nothing was put back; " +
                   journalFile + " stays for the next try (" + nextTry + ").";
        // What is left is a put-back that was tried and failed. The journal stays, so it can be
        // tried again.
        return "An earlier change was interrupted, and putting its old bytes back from " +
               journalFile + " failed" + why + ". " + journalFile + " stays for the next try (" +
               nextTry + ").";
    }
    default:
        return {};
    }
}

// Gives the bare phrase, without the journal's name before it or a full stop after it, for a
// caller that builds its own sentence.
std::string RomReport::journalTroubleText() const
{
    return troubleText(journalTrouble, journalOwner, printableName(path));
}

// Serves both the reader and the writer: action is a plain verb, "read" or "write", put in as "A
// read must have" and, with an s added, as "the patch reads up to". An error not handled here
// gives an empty string.
std::string refusalText(RomError error, std::string_view action, const std::string& path,
                        int systemError, std::int64_t fileSize, std::int64_t neededSize)
{
    const std::string verb(action);
    switch (error) {
    case RomError::BadByteCount:
        return "A " + verb + " must have 1 to 4 bytes.";
    case RomError::NegativeOffset:
        return "A " + verb + " cannot start before the beginning of the file.";
    case RomError::CannotOpen:
        // The writer's open refuses another user's link in a shared folder as the system
        // would, with EACCES; the link is worth naming.
        if (systemError == EACCES) {
            // An empty answer means there is no such link to name, and the EACCES then gets the
            // general text below like other errors.
            if (const std::string link = foreignLinkOn(path); !link.empty())
                return link + ".";
        }
        if (systemError != 0)
            return fileErrorText(systemError, path) + ".";
        [[fallthrough]];
    case RomError::StatusFailed:
        return (systemError != 0 ? systemErrorText(systemError) : std::string()) + ".";
    case RomError::NotRegularFile:
        return "It is not a regular file.";
    case RomError::TooSmall:
        // neededSize counts bytes, so the last offset needed is one less: a need of 0x22 bytes is
        // shown as reaching offset 0x21.
        return "The file has " + std::to_string(fileSize) + " bytes, but the patch " + verb +
               "s up to " + hexOffset(neededSize - 1) + ". " + printableName(path) +
               " is smaller than the patch needs and may not be the right ROM image.";
    default:
        return {};
    }
}

namespace
{

// What the words of one report are made of, worked out once.
struct Told {
    // Held by reference, so a Told must not outlive its report. The functions here build one, use
    // it and let it go before they return.
    const RomReport& report;
    // This name and the next are in printable form, for sentences only. Commands and the search
    // for links take report.path instead.
    std::string file;
    std::string journalFile;
    std::string reason; // the system's reason, or empty
    std::string where;  // " (write 2 of 3)" when the change had several writes
};

Told toldOf(const RomReport& report)
{
    // failedWrite counts from 0 and the text from 1: with writeCount 3 and failedWrite 1 the
    // result is " (write 2 of 3)". A change of one write gets no number, as there is nothing to
    // tell apart.
    return {report, printableName(report.path), printableName(report.journalPath),
            report.systemError != 0 ? systemErrorText(report.systemError) : std::string(),
            report.writeCount > 1 ? " (write " + std::to_string(report.failedWrite + 1) + " of " +
                                        std::to_string(report.writeCount) + ")"
                                  : std::string()};
}

using Words = std::string (*)(const Told&);

// Gives refusalText the signature the table needs, so that the six refusals made before any write
// share one function and the reader's wording.
std::string refusedBeforeFirstByte(const Told& told)
{
    const RomReport& report = told.report;
    return refusalText(report.error, "write", report.path, report.systemError, report.fileSize,
                       report.neededSize);
}

// Passes the report's own error and errno on, so the four journal refusals read the same here as
// in a dry run's notice, apart from RecoveryFailed, which notices() words itself.
std::string stoppedByJournal(const Told& told)
{
    return told.report.journalRefusal(told.report.error, told.report.systemError);
}

std::string leavesHalfChanged(const Told& told)
{
    const RomReport& report = told.report;
    // Counts old bytes only, not old and new together. With two ranges of 4 bytes and 3 bytes
    // already changed, the text says "3 of the 8 bytes". Without a held journal the total is 0.
    const std::int64_t covered =
        report.journalHeld ? static_cast<std::int64_t>(report.journalHeld->byteCount()) : 0;
    return told.journalFile + " holds an interrupted change that can still be put back: " +
           std::to_string(report.halfChangedBytes) + " of the " + std::to_string(covered) +
           " bytes it covers hold the change's new bytes, the rest their old ones. "
           "Deleting it now would leave " +
           told.file + " half changed, so it stays. " + recoverCommand(report.path) +
           " puts the old bytes back; to keep " + told.file + " half changed all the same, " +
           recoverCommand(report.path, true) + " --leave-half-changed.";
}

// The sentence of each failure, keyed by what happened; it follows "Cannot write PATH:".
struct FailureWords {
    RomError error;
    Words words;
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. The order of the rows does not matter, but each error may have one row only, because
// message() appends the words of every row that matches.
constexpr std::array kFailureWords{
    FailureWords{RomError::BadByteCount, refusedBeforeFirstByte},
    FailureWords{RomError::NegativeOffset, refusedBeforeFirstByte},
    FailureWords{RomError::CannotOpen, refusedBeforeFirstByte},
    FailureWords{RomError::StatusFailed, refusedBeforeFirstByte},
    FailureWords{RomError::NotRegularFile, refusedBeforeFirstByte},
    FailureWords{RomError::TooSmall, refusedBeforeFirstByte},
    FailureWords{RomError::ReadFailed,
                 [](const Told& told) -> std::string {
                     // The position in the change brings its own leading space, so it slots in
                     // before "failed" and vanishes without a trace when the change had a single
                     // write.
                     return "Reading the bytes at " + hexOffset(told.report.failedOffset) +
                            told.where + " failed: " + told.reason + ".";
                 }},
    FailureWords{RomError::WriteFailed,
                 [](const Told& told) -> std::string {
                     return "Writing at " + hexOffset(told.report.failedOffset) + told.where +
                            " failed: " + told.reason + ".";
                 }},
    FailureWords{RomError::SyncFailed,
                 [](const Told& told) -> std::string {
                     return "Saving the changes to the disk failed: " + told.reason + ".";
                 }},
    FailureWords{RomError::CloseFailed,
                 [](const Told& told) -> std::string {
                     return "Closing the file failed: " + told.reason + ".";
                 }},
    FailureWords{RomError::Busy,
                 [](const Told&) -> std::string {
                     return "Another program is changing the file. Try again once it is done.";
                 }},
    FailureWords{RomError::ForeignJournal, stoppedByJournal},
    FailureWords{RomError::RomChangedSince, stoppedByJournal},
    FailureWords{RomError::EarlierJournal, stoppedByJournal},
    FailureWords{RomError::RecoveryFailed, stoppedByJournal},
    FailureWords{RomError::FoundJournalStays,
                 [](const Told& told) -> std::string {
                     // This concerns the journal of an earlier change, found before the present
                     // one. JournalFailed, further down, concerns the journal the present change
                     // made for itself.
                     return "An earlier change was interrupted, and " + told.journalFile +
                            " had nothing more to put back, but deleting it failed: " +
                            told.reason + ". The file is as it was before that change; " +
                            told.journalFile + " stays for the next try (the next change, or " +
                            recoverCommand(told.report.path) + ").";
                 }},
    FailureWords{RomError::ChangeTooLarge,
                 [](const Told& told) -> std::string {
                     // The limit is that of rule J6, which depends on the ROM's size and not on
                     // the change, so the same change could fit beside a larger ROM.
                     return "The change writes over its own bytes so often that its journal "
                            "would be larger than any journal of " +
                            told.file + " may be.";
                 }},
    FailureWords{RomError::ChecksumFailed,
                 [](const Told& told) -> std::string {
                     return "Reading the whole file for the CRC-32 its journal keeps failed: " +
                            told.reason + ".";
                 }},
    FailureWords{RomError::LeavesHalfChanged, leavesHalfChanged},
    FailureWords{RomError::FileChanged,
                 [](const Told&) -> std::string {
                     return "Another program shrank, grew or replaced the file while the change "
                            "ran.";
                 }},
    FailureWords{RomError::JournalFailed,
                 [](const Told& told) -> std::string {
                     return "Deleting " + told.journalFile +
                            " after the change failed: " + told.reason +
                            ". The change was taken back, so that the journal cannot undo it "
                            "later.";
                 }},
    FailureWords{RomError::Unexpected,
                 [](const Told& told) -> std::string {
                     return "The bytes at " + hexOffset(told.report.failedOffset) + told.where +
                            " are not the ones the change expects: another program has "
                            "changed " +
                            told.file + " since.";
                 }},
};

// What became of the file after a failure, the message's last sentence but for the notices.
std::string whatBecameOfTheFile(const Told& told)
{
    // The tests run from the mildest outcome to the worst, and the first that holds decides.
    // touchedFile comes first, because restored and journalKept mean something only once a byte of
    // this change has moved.
    const RomReport& report = told.report;
    // Recovery wrote the old bytes of the earlier change into the ROM before this change failed,
    // so a plain "Nothing was written" would be untrue. The notice that message() adds afterwards
    // tells of the recovery.
    if (!report.touchedFile && report.journal == JournalFound::Recovered)
        return "Nothing else was written.";
    if (!report.touchedFile)
        return "Nothing was written.";
    if (report.restored)
        return "The bytes already changed were put back: the file is as it was.";
    // Has to be asked before the plain journalKept below. The next change refuses a journal of the
    // earliest format, so promising that it puts the bytes back would mislead; only the recover
    // command does so.
    if (report.journalKept && report.journalEarlier)
        return "The bytes already changed could not all be put back, but their old bytes are "
               "kept in " +
               told.journalFile + ": " + recoverCommand(report.path) + " puts them back.";
    if (report.journalKept)
        return "The bytes already changed could not all be put back, but their old bytes are "
               "kept in " +
               told.journalFile + ": the next change to " + told.file + " puts them back first.";
    // Reached when the file was touched, was not restored and has no journal left to repair it
    // from.
    return "The bytes already changed could not all be put back: " + told.file +
           " may be damaged. Restore it from a copy.";
}

// A journal found, keyed by what became of it: the notice of a change that found it, or of a
// dry run that tells what the next change will do; and the sentence `recover` ends with. nullptr
// where there is nothing to tell.
struct FoundWords {
    JournalFound found;
    Words notice;
    Words recovered;
};

// Waiting, WaitingTorn and WaitingKept describe a journal that was looked at and left in place, so
// they have no closing sentence for recover. None has no notice, because a change that found no
// journal has nothing to tell. A nullptr must be tested for before the call.
constexpr std::array kFoundWords{
    FoundWords{JournalFound::None, nullptr,
               [](const Told& told) -> std::string {
                   return "No journal is waiting beside " + told.file + ": nothing to do.";
               }},
    FoundWords{JournalFound::Recovered,
               [](const Told& told) -> std::string {
                   return "An earlier change to " + told.file +
                          " was interrupted; its old bytes were put back from " + told.journalFile +
                          " before this change.";
               },
               [](const Told& told) -> std::string {
                   // The count is of the interrupted change's writes as its journal holds them,
                   // not of the writes of the change being reported.
                   return "Put back the old bytes of " +
                          plural(told.report.journalWrites, "write", "writes") + " from " +
                          told.journalFile + ": " + told.file +
                          " is as it was before the interrupted change, and " + told.journalFile +
                          " is deleted.";
               }},
    FoundWords{JournalFound::TornDeleted,
               [](const Told& told) -> std::string {
                   return "An earlier change to " + told.file +
                          " was interrupted before it wrote to the file; its unfinished " +
                          told.journalFile + " was deleted.";
               },
               [](const Told& told) -> std::string {
                   return told.journalFile + " was cut short before " + told.file +
                          " changed, so there was nothing to put back; it is deleted.";
               }},
    FoundWords{JournalFound::Waiting,
               [](const Told& told) -> std::string {
                   const std::size_t writes = told.report.journalWrites;
                   // The number is joined to its noun by hand: 1 gives "its 1 write." and 3 gives
                   // "its 3 writes."
                   return told.journalFile + " is waiting: an earlier change to " + told.file +
                          " was interrupted, and the next change first puts back the old bytes "
                          "of its " +
                          std::to_string(writes) + (writes == 1 ? " write." : " writes.");
               },
               nullptr},
    FoundWords{JournalFound::WaitingTorn,
               [](const Told& told) -> std::string {
                   return told.journalFile +
                          " is waiting: an earlier change was interrupted before it wrote to " +
                          told.file + ", and the next change deletes it.";
               },
               nullptr},
    FoundWords{JournalFound::Discarded,
               [](const Told& told) -> std::string {
                   return told.journalFile +
                          " was deleted without putting anything back: " + told.file +
                          " stays as it is.";
               },
               [](const Told& told) -> std::string {
                   const std::int64_t half = told.report.halfChangedBytes;
                   // The cast is made only where half is above 0, so a negative count cannot turn
                   // into a huge one. The other arm is wrapped in std::string so that the choice
                   // reads as one string either way.
                   return "Deleted " + told.journalFile +
                          " without putting anything back: " + told.file +
                          (half > 0 ? " stays half changed, " +
                                          plural(std::size_t(half), "byte", "bytes") +
                                          " holding the interrupted change's new bytes."
                                    : std::string(" stays as it is."));
               }},
    FoundWords{JournalFound::Kept,
               [](const Told& told) -> std::string {
                   return "An earlier change to " + told.file +
                          " was interrupted after all its bytes were written: it was found "
                          "complete and kept, and " +
                          told.journalFile + " was deleted.";
               },
               [](const Told& told) -> std::string {
                   // Nothing is put back in this case: under rule J2 a change whose new bytes are
                   // all in place stays, and just its journal goes.
                   return told.journalFile + " was left by a change of " +
                          plural(told.report.journalWrites, "write", "writes") +
                          " that had landed whole: " + told.file + " keeps it, and " +
                          told.journalFile + " is deleted.";
               }},
    FoundWords{JournalFound::WaitingKept,
               [](const Told& told) -> std::string {
                   return told.journalFile + " is waiting: an earlier change to " + told.file +
                          " was interrupted after all its bytes were written, and the next "
                          "change keeps it and deletes the journal.";
               },
               nullptr},
};

// The pointer leads into the constant table and stays valid for the whole run. A value without a
// row gives nullptr, which both callers check before they look at the words.
const FoundWords* foundWordsOf(JournalFound found)
{
    for (const FoundWords& row : kFoundWords) {
        if (row.found == found)
            return &row;
    }
    return nullptr;
}

} // namespace

// Puts the text together in a fixed order: the heading, the reason, what became of the file, then
// the notices, each on a line of its own. A report without an error gives an empty string even
// when it has notices; those are had from noticeText(). After a failure they are in both, so
// showing both would repeat them.
std::string RomReport::message() const
{
    if (ok())
        return {};
    const Told told = toldOf(*this);
    std::string text = "Cannot write " + told.file + ":\n";
    // The loop does not stop at a match. An error without a row leaves the heading followed by the
    // file's fate alone.
    for (const FailureWords& row : kFailureWords) {
        if (row.error == error)
            text += row.words(told);
    }
    text += "\n" + whatBecameOfTheFile(told);
    for (const std::string& notice : notices())
        text += "\n" + notice;
    return text;
}

// Tells the outcome under the path the caller wants shown. Both names are replaced together, so
// the ROM and its journal agree in the sentence. told.report still holds the original path, which
// none of the recovered sentences uses; a new one that builds a command from it would name the
// other path.
std::string RomReport::recoverOutcome(const std::string& shownPath) const
{
    Told told = toldOf(*this);
    told.file = printableName(shownPath);
    told.journalFile = printableName(journalPathFor(shownPath));
    const FoundWords* found = foundWordsOf(journal);
    // An empty string covers both a journal state without a row and one whose recovered entry is
    // nullptr.
    return found && found->recovered ? found->recovered(told) : std::string();
}

// Joins the notices with line breaks between them and none at either end, so an empty result means
// there is nothing to show.
std::string RomReport::noticeText() const
{
    std::string text;
    for (const std::string& notice : notices())
        text += (text.empty() ? "" : "\n") + notice;
    return text;
}

// Collects whole sentences in the order a reader needs them: the journal found, the missing lock,
// the missing crash protection, then what a dry run foresees. The conditions are independent of
// each other and of error, so one report can give several lines, or none, after success as after
// failure.
std::vector<std::string> RomReport::notices() const
{
    const Told told = toldOf(*this);
    const std::string& file = told.file;
    const std::string& journalFile = told.journalFile;
    std::vector<std::string> lines;
    if (const FoundWords* found = foundWordsOf(journal); found && found->notice)
        lines.push_back(found->notice(told));
    // Each of these errno fields is 0 when there is nothing to report. The number both switches
    // the notice on and supplies the reason in brackets.
    if (unlockedError != 0)
        lines.push_back("Other programs were not kept out during this change: " + file +
                        " cannot be locked" + reasonIn(unlockedError) + ".");
    if (unprotectedError != 0)
        lines.push_back("Crash protection was off for this change: " + journalFile +
                        " cannot be created" + reasonIn(unprotectedError) + ".");
    // The counterpart of the notice above for a dry run: it foretells the missing journal instead
    // of reporting it.
    if (wouldBeUnprotectedError != 0)
        lines.push_back("A real change would run without crash protection: " + journalFile +
                        " cannot be created" + reasonIn(wouldBeUnprotectedError) + ".");
    // A dry run can itself succeed and still foresee a refusal, so this looks at wouldFail and not
    // at error.
    switch (wouldFail) {
    case RomError::None:
        break;
    case RomError::CannotOpen: {
        // What to do, as the refusal itself would say it.
        const std::string advice = openFailureAdvice(wouldFailSystemError, path);
        // The advice follows a colon when there is some and leaves no colon behind when it is
        // empty. The full stop is added here in both cases.
        lines.push_back("A real change would be refused: " + file +
                        " cannot be opened for writing" + reasonIn(wouldFailSystemError) +
                        (advice.empty() ? "" : ": " + advice) + ".");
        break;
    }
    // Worded here, because journalRefusal would speak of a recovery that was tried, while this is
    // about a change still to come. JournalUnread::Rom means the ROM could not be read for the
    // check; anything else is taken as an unreadable journal.
    case RomError::RecoveryFailed:
        if (journalUnread == JournalUnread::Rom)
            lines.push_back("A real change would be refused: reading " + file + " to check " +
                            journalFile + ", left by an interrupted change, failed" +
                            reasonIn(wouldFailSystemError) + ". " + recoverCommand(path) +
                            " tries again.");
        else
            lines.push_back("A real change would be refused: " + journalFile +
                            ", beside it, cannot be read" + reasonIn(wouldFailSystemError) + ". " +
                            recoverCommand(path) + " tries again.");
        break;
    default:
        // The reason is 0, since of the refusals journalRefusal can word only RecoveryFailed uses
        // it, and that one is handled above. wouldFail must be one that journalRefusal has words
        // for, as it gives an empty string for the rest.
        lines.push_back("A real change would be refused: " + journalRefusal(wouldFail, 0));
        break;
    }
    return lines;
}

} // namespace VornicEditor
