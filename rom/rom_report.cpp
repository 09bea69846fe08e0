// The writer's reports in words: the one message of a failure, and the notices that go with
// a change whether it failed or not.
#include "rom/rom_writer.h"
#include "rom/shared_folder_links.h"
#include "text/display_text.h"

#include <cerrno>

namespace VornicEditor
{
namespace
{

std::string reasonIn(int systemError)
{
    return systemError != 0 ? " (" + systemErrorText(systemError) + ")" : std::string();
}

// Why a journal under the name is not trusted, as the end of "J ... ".
std::string troubleText(JournalTrouble trouble, std::uint32_t owner, const std::string& file)
{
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
    return {};
}

} // namespace

std::string RomReport::journalRefusal(RomError refusal, int reason) const
{
    const std::string file = printableName(path);
    const std::string journalFile = printableName(journalPath);
    const std::string recover = recoverCommand(path);
    const std::string discard = recoverCommand(path, true);
    switch (refusal) {
    case RomError::ForeignJournal:
        return journalFile + ", beside it, " + troubleText(journalTrouble, journalOwner, file) +
               ", so it was left alone. Once " + file + " is known to be right, move " +
               journalFile + " away (" + discard +
               " deletes it when it is a journal of this program).";
    case RomError::RomChangedSince:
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
        return journalFile +
               " was left by an interrupted change of an earlier version of this "
               "program, whose journals cannot tell whether " +
               file + " changed since. " + recover + " puts its old bytes back; " + discard +
               " deletes it.";
    case RomError::RecoveryFailed: {
        const std::string why = reason != 0 ? ": " + systemErrorText(reason) : "";
        // Only recover puts a journal of the earliest format back.
        const std::string nextTry = journalEarlier ? recover : "the next change, or " + recover;
        if (journalUnread == JournalUnread::Journal)
            return journalFile + ", beside it, cannot be read" + why +
                   ". Whether an earlier change was interrupted cannot be told, so nothing was "
                   "put back. Once it can be read, " +
                   recover + " deals with it; " + discard + " deletes it.";
        if (journalUnread == JournalUnread::Rom)
            return "Reading " + file + " to check " + journalFile +
                   ", left by an interrupted change, failed" + why + ". Nothing was put back; " +
                   journalFile + " stays for the next try (" + nextTry + ").";
        return "An earlier change was interrupted, and putting its old bytes back from " +
               journalFile + " failed" + why + ". " + journalFile + " stays for the next try (" +
               nextTry + ").";
    }
    default:
        return {};
    }
}

std::string RomReport::journalTroubleText() const
{
    return troubleText(journalTrouble, journalOwner, printableName(path));
}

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
            if (const std::string link = foreignLinkOn(path); !link.empty())
                return link + ".";
        }
        [[fallthrough]];
    case RomError::StatusFailed:
        return (systemError != 0 ? systemErrorText(systemError) : std::string()) + ".";
    case RomError::NotRegularFile:
        return "It is not a regular file.";
    case RomError::TooSmall:
        return "The file has " + std::to_string(fileSize) + " bytes, but the patch " + verb +
               "s up to " + hexOffset(neededSize - 1) + ". " + printableName(path) +
               " is smaller than the patch needs and may not be the right ROM image.";
    default:
        return {};
    }
}

std::string RomReport::message() const
{
    if (ok())
        return {};
    const std::string file = printableName(path);
    const std::string journalFile = printableName(journalPath);
    std::string text = "Cannot write " + file + ":\n";
    const std::string reason = systemError != 0 ? systemErrorText(systemError) : std::string();
    const std::string where = writeCount > 1 ? " (write " + std::to_string(failedWrite + 1) +
                                                   " of " + std::to_string(writeCount) + ")"
                                             : std::string();
    switch (error) {
    case RomError::None:
        break;
    case RomError::BadByteCount:
    case RomError::NegativeOffset:
    case RomError::CannotOpen:
    case RomError::StatusFailed:
    case RomError::NotRegularFile:
    case RomError::TooSmall:
        text += refusalText(error, "write", path, systemError, fileSize, neededSize);
        break;
    case RomError::ReadFailed:
        text +=
            "Reading the bytes at " + hexOffset(failedOffset) + where + " failed: " + reason + ".";
        break;
    case RomError::WriteFailed:
        text += "Writing at " + hexOffset(failedOffset) + where + " failed: " + reason + ".";
        break;
    case RomError::SyncFailed:
        text += "Saving the changes to the disk failed: " + reason + ".";
        break;
    case RomError::CloseFailed:
        text += "Closing the file failed: " + reason + ".";
        break;
    case RomError::Busy:
        text += "Another program is changing the file. Try again once it is done.";
        break;
    case RomError::ForeignJournal:
    case RomError::RomChangedSince:
    case RomError::EarlierJournal:
    case RomError::RecoveryFailed:
        text += journalRefusal(error, systemError);
        break;
    case RomError::FoundJournalStays:
        text += "An earlier change was interrupted, and " + journalFile +
                " had nothing more to put back, but deleting it failed: " + reason +
                ". The file is as it was before that change; " + journalFile +
                " stays for the next try (the next change, or " + recoverCommand(path) + ").";
        break;
    case RomError::ChangeTooLarge:
        text += "The change writes over its own bytes so often that its journal would be "
                "larger than any journal of " +
                file + " may be.";
        break;
    case RomError::ChecksumFailed:
        text += "Reading the whole file for the CRC-32 its journal keeps failed: " + reason + ".";
        break;
    case RomError::LeavesHalfChanged: {
        const std::int64_t covered =
            journalHeld ? static_cast<std::int64_t>(journalHeld->oldBytes.size()) : 0;
        text += journalFile + " holds an interrupted change that can still be put back: " +
                std::to_string(halfChangedBytes) + " of the " + std::to_string(covered) +
                " bytes it covers hold the change's new bytes, the rest their old ones. "
                "Deleting it now would leave " +
                file + " half changed, so it stays. " + recoverCommand(path) +
                " puts the old bytes back; to keep " + file + " half changed all the same, " +
                recoverCommand(path, true) + " --leave-half-changed.";
        break;
    }
    case RomError::FileChanged:
        text += "Another program shrank, grew or replaced the file while the change ran.";
        break;
    case RomError::JournalFailed:
        text += "Deleting " + journalFile + " after the change failed: " + reason +
                ". The change was taken back, so that the journal cannot undo it later.";
        break;
    case RomError::Unexpected:
        text += "The bytes at " + hexOffset(failedOffset) + where +
                " are not the ones the change expects: another program has changed " + file +
                " since.";
        break;
    }
    if (!touchedFile && journal == JournalFound::Recovered)
        text += "\nNothing else was written.";
    else if (!touchedFile)
        text += "\nNothing was written.";
    else if (restored)
        text += "\nThe bytes already changed were put back: the file is as it was.";
    else if (journalKept && journalEarlier)
        text += "\nThe bytes already changed could not all be put back, but their old bytes are "
                "kept in " +
                journalFile + ": " + recoverCommand(path) + " puts them back.";
    else if (journalKept)
        text += "\nThe bytes already changed could not all be put back, but their old bytes are "
                "kept in " +
                journalFile + ": the next change to " + file + " puts them back first.";
    else
        text += "\nThe bytes already changed could not all be put back: " + file +
                " may be damaged. Restore it from a copy.";
    for (const std::string& notice : notices())
        text += "\n" + notice;
    return text;
}

std::string RomReport::noticeText() const
{
    std::string text;
    for (const std::string& notice : notices())
        text += (text.empty() ? "" : "\n") + notice;
    return text;
}

std::vector<std::string> RomReport::notices() const
{
    const std::string file = printableName(path);
    const std::string journalFile = printableName(journalPath);
    std::vector<std::string> lines;
    switch (journal) {
    case JournalFound::None:
        break;
    case JournalFound::Recovered:
        lines.push_back("An earlier change to " + file +
                        " was interrupted; its old bytes were "
                        "put back from " +
                        journalFile + " before this change.");
        break;
    case JournalFound::TornDeleted:
        lines.push_back("An earlier change to " + file +
                        " was interrupted before it wrote to "
                        "the file; its unfinished " +
                        journalFile + " was deleted.");
        break;
    case JournalFound::Waiting:
        lines.push_back(journalFile + " is waiting: an earlier change to " + file +
                        " was interrupted, and the next change first puts back the old bytes of "
                        "its " +
                        std::to_string(journalWrites) +
                        (journalWrites == 1 ? " write." : " writes."));
        break;
    case JournalFound::WaitingTorn:
        lines.push_back(journalFile +
                        " is waiting: an earlier change was interrupted before it "
                        "wrote to " +
                        file + ", and the next change deletes it.");
        break;
    case JournalFound::Discarded:
        lines.push_back(journalFile + " was deleted without putting anything back: " + file +
                        " stays as it is.");
        break;
    case JournalFound::Kept:
        lines.push_back("An earlier change to " + file +
                        " was interrupted after all its bytes were written: it was found complete "
                        "and kept, and " +
                        journalFile + " was deleted.");
        break;
    case JournalFound::WaitingKept:
        lines.push_back(journalFile + " is waiting: an earlier change to " + file +
                        " was interrupted after all its bytes were written, and the next change "
                        "keeps it and deletes the journal.");
        break;
    }
    if (unlockedError != 0)
        lines.push_back("Other programs were not kept out during this change: " + file +
                        " cannot be locked" + reasonIn(unlockedError) + ".");
    if (unprotectedError != 0)
        lines.push_back("Crash protection was off for this change: " + journalFile +
                        " cannot be created" + reasonIn(unprotectedError) + ".");
    if (wouldBeUnprotectedError != 0)
        lines.push_back("A real change would run without crash protection: " + journalFile +
                        " cannot be created" + reasonIn(wouldBeUnprotectedError) + ".");
    switch (wouldFail) {
    case RomError::None:
        break;
    case RomError::CannotOpen:
        lines.push_back("A real change would be refused: " + file +
                        " cannot be opened for writing" + reasonIn(wouldFailSystemError) + ".");
        break;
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
        lines.push_back("A real change would be refused: " + journalRefusal(wouldFail, 0));
        break;
    }
    return lines;
}

} // namespace VornicEditor
