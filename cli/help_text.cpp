/*
 * Holds the help as fixed blocks of text and puts together those a command needs. helpText picks
 * the blocks by command, and joined strings them into one new string with nothing in between. The
 * blocks therefore bring their own blank lines, and their order in the call is their order on the
 * screen. What several commands share stands in a block of its own. Options are told both in the
 * command's help and in the general help, so a change to one has to be made in both places.
 */
#include "cli/help_text.h"

#include <string_view>

namespace VornicEditor::Cli
{
namespace
{

// The line breaks and spaces of the literal are printed as they stand, and the text starts right
// after the opening bracket so that no blank line comes first. Descriptions begin at column 10: a
// name of five letters, such as apply, fits beside its text with two spaces between, while a
// longer one, such as recover, takes a line of its own.
constexpr std::string_view kProgramHelp = R"help(Usage: vornic-patch list [--names]
       vornic-patch show [--rom PATH] [--json] [ENTRY ...]
       vornic-patch info PATCH [--rom PATH]
       vornic-patch apply [--rom PATH] [--dry-run] ENTRY VALUE
                          [ENTRY VALUE ...]
       vornic-patch apply --undo-ips FILE [--rom PATH] ENTRY VALUE
                          [ENTRY VALUE ...]
       vornic-patch apply --output NEW [--rom PATH] ENTRY VALUE
                          [ENTRY VALUE ...]
       vornic-patch apply-ips PATCH [PATCH ...] [--rom PATH]
                              [--output NEW [--ignore-checksum]]
                              [--dry-run | --undo-ips FILE]
       vornic-patch apply-bps PATCH [PATCH ...] [--rom PATH]
                              [--output NEW [--ignore-checksum]]
                              [--dry-run | --undo-ips FILE]
       vornic-patch ips -o OUT.ips [--rom PATH] ENTRY VALUE [ENTRY VALUE ...]
       vornic-patch bps -o OUT.bps [--rom PATH] [--metadata TEXT|@FILE]
                        ENTRY VALUE [ENTRY VALUE ...]
       vornic-patch diff ORIGINAL MODIFIED -o OUT.ips|OUT.bps|OUT.ups
                         [--format ips|bps|ups] [--metadata TEXT|@FILE]
       vornic-patch recover [--rom PATH] [--discard [--leave-half-changed]]
       vornic-patch help [COMMAND]

Applies the patches of Vornic Editor to the game's ROM image from the command
line, or writes them as an IPS, BPS or UPS patch file to share.

Commands:
  list   Show both lists: each entry's name, the values it takes and what it
         writes.
  show   Show the ROM image's size, CRC32, MD5 and SHA-1, and what it holds now
         at each entry's offsets (or the named entries'), with read access
         only. --json prints one JSON document for scripts.
  info   Tell what the IPS, BPS or UPS patch PATCH holds, and whether it fits
         the ROM image.
  apply  Apply the entries, in the order given, to the ROM image as one change,
         with the checks of the editor's Apply: every write is checked before
         the first byte is written, and if any of them fails the file is left
         as it was. Prints each write as its offset, the bytes before and the
         bytes after.
  apply-ips
         Apply the patches PATCH, IPS, BPS or UPS, to the ROM image as one
         change, with the checks of apply. Every patch is checked first,
         against the ROM image as it is; two that write different bytes at one
         offset are refused. The ROM image is never made longer or shorter in
         place.
  apply-bps
         The same as apply-ips, named for BPS patches: both take every format,
         told by the patch's first bytes, and a mix of them.
  ips    Write the entries' writes, in the order given, to OUT.ips as an IPS
         patch of the bytes they leave: writes that meet as one record, and
         runs of one byte as run-length records where shorter. The ROM image
         is not changed.
  bps    Write a BPS patch to OUT.bps that turns the ROM image as it is now
         into the ROM image with the entries applied. It holds the CRC32 of
         both and of itself, so a patcher refuses it on any other ROM. The ROM
         image is read, never changed.
  diff   Write the IPS, BPS or UPS patch that turns the ROM image ORIGINAL
         into MODIFIED. Both are read, never changed.
  recover
         Put back now the old bytes of a change that was interrupted
         (PATH-journal), with the checks a change makes first; with --discard,
         delete the journal instead, after printing what it held.
  help   Show this help, or with COMMAND the help of that command.

)help";

// Goes into the help of the commands that take ENTRY arguments, and into the general help. The
// quoted item text holds a closing bracket followed by a quotation mark, which would end a raw
// string that had no word in its delimiter. '$1F' is in single quotes because a shell would
// otherwise replace $1 before the program sees it. The rules told here are carried out by
// comparableName and parseValue in cli/entry_lookup.cpp; 0x1F and $1F both give 31.
constexpr std::string_view kEntryHelp =
    R"help(ENTRY is characters:N or physics:N, as list shows them, or an entry's item text
in quotes, such as "Lives (Start With)"; case, spaces around it and a final
period do not matter.
VALUE is a whole number from 0 to the largest value the entry takes, as list
shows it, in decimal or in hexadecimal after 0x or $ (0x1F, '$1F'), and is
written as the editor would write it.

)help";

// Used in the general help only, so each option that belongs to particular commands names them
// first, which the commands' own blocks need not do. Descriptions begin at column 23; an option of
// more than 18 characters, such as --leave-half-changed, leaves no room for the gap of two spaces
// and gets its own line. The default file name is written out here and in the blocks below, not
// taken from kRomFileName.
constexpr std::string_view kProgramOptions = R"help(Options:
  --rom PATH          show, info, apply, apply-ips, apply-bps, bps, recover: the
                      ROM image
                      (default: file.bin in the working directory). ips: the
                      ROM to read the byte at 0x454F45 from, read only when a
                      write starts at 0x454F46 (see vornic-patch help ips).
  --dry-run           apply, apply-ips, apply-bps: check everything and print
                      the writes, but write nothing; the ROM is opened for
                      reading only.
  --ignore-checksum   apply-ips, apply-bps, with --output only: apply a BPS
                      patch whose source's or target's CRC32 does not match,
                      telling each check left out.
  --undo-ips FILE     apply, apply-ips, apply-bps: once the change has landed,
                      write FILE, an IPS patch that puts back every byte the
                      change overwrote. A FILE of - is standard output.
  --json              show: print one JSON document instead of text.
  --discard           recover: delete the journal without putting anything
                      back.
  --leave-half-changed
                      recover --discard: delete a journal whose change could
                      still be put back, leaving the ROM image half changed.
  -o, --output PATH   ips, bps, diff: the patch file to write, whole or not at
                      all; - writes it to standard output, and the report goes
                      to standard error. apply, apply-ips, apply-bps: write the
                      patched ROM image to PATH, a new file, and leave the ROM
                      image as it is.
  --format ips|bps|ups
                      diff: the patch's format, where the name of -o does not
                      end in .ips, .bps or .ups.
  --metadata TEXT|@FILE
                      bps, diff: carry TEXT in the BPS patch as its metadata,
                      or with @ the bytes of FILE (@- reads standard input).
  --names             list: only the names, one entry a line: its name, a tab
                      and its item text.
  -h, --help          Show this help, or after a command that command's help,
                      and exit.
  --version           Show the version and exit.

)help";

// Usage and options share one block, as this command takes no ENTRY and nothing has to go between
// them.
constexpr std::string_view kListHelp = R"help(Usage: vornic-patch list [--names]

Shows both lists of the catalogue: each entry's name (characters:N or
physics:N) and item text, the values it takes and what it writes where.

Options:
  --names             Only the names, one entry a line: its name, a tab and its
                      item text.

)help";

// Stops before the options, because helpText puts kEntryHelp in between. With no ENTRY, runShow
// goes through the characters list and then the physics list; an unknown name ends it before the
// ROM is read.
constexpr std::string_view kShowHelp =
    R"help(Usage: vornic-patch show [--rom PATH] [--json] [ENTRY ...]

Shows the ROM image's size, CRC32, MD5 and SHA-1, which ROM sets are catalogued
by, and what it holds now at each entry's offsets, or at the named entries',
with read access only: for an entry that writes a value, the bytes at each
offset read as one byte and as two, and which of the two Apply would write
back; for an entry of fixed bytes, "on", "off" or "neither", with the bytes.

)help";

// Scripts depend on the keys and state words told here, which printJson and journalJson in
// cli/commands/show.cpp write out as literals, so both sides have to change together. Some keys
// are not there in every document: md5 and sha1 are left out when there is no digest, and writes
// is given only for a journal in the state waiting.
constexpr std::string_view kShowOptions = R"help(Options:
  --rom PATH          The ROM image to read (default: file.bin in the working
                      directory).
  --json              Print one JSON document, an object: "rom", the ROM
                      image's path, size, crc32, md5 and sha1; "journal", null
                      or the journal waiting beside the ROM image: its path,
                      state (waiting, torn, landed or refused: what the next
                      change does with it), writes, the recover command and
                      the notices; and "entries", an array with one object per
                      entry: list, index, name, state (entries of fixed
                      bytes), and bytes, one {"offset": N, "bytes": [...]} per
                      offset the entry writes.

)help";

// An example of the size that looks headered: 1,049,088 bytes are 32 times 32,768 and 512 more,
// the 512 being the copier header.
constexpr std::string_view kInfoHelp = R"help(Usage: vornic-patch info PATCH [--rom PATH]

Tells what the patch file PATCH holds: for an IPS patch, its records, how many
of them are runs of one byte, and the bytes they write; for a BPS patch, the
size and CRC32 of the ROM it starts from (the source) and of the ROM it makes
(the target), and its own CRC32, which is checked. Then whether it fits the ROM
image: yes only where apply-ips takes it in place (an IPS patch whose records
lie inside it, a BPS patch for the ROM image's size and CRC32 whose actions
build the target it declares, beneath a copier header too), "only to a new
file with --output" where the patch makes the ROM image longer or shorter. A
ROM image 512 bytes longer than a multiple of 32 KiB is said to look headered.
A patch that does not fit is told, with status 0; one that is not an IPS or BPS
patch, or is damaged or cut short, is refused. Both files are only read. A
PATCH of - is read from standard input.

Options:
  --rom PATH          The ROM image to fit the patch to (default: file.bin in
                      the working directory).

)help";

// The three usage forms keep --dry-run, --undo-ips and --output apart, so that no form shows two
// of them together.
constexpr std::string_view kApplyHelp =
    R"help(Usage: vornic-patch apply [--rom PATH] [--dry-run] ENTRY VALUE
                          [ENTRY VALUE ...]
       vornic-patch apply --undo-ips FILE [--rom PATH] ENTRY VALUE
                          [ENTRY VALUE ...]
       vornic-patch apply --output NEW [--rom PATH] ENTRY VALUE
                          [ENTRY VALUE ...]

Applies the entries, in the order given, to the ROM image as one change, with
the checks of the editor's Apply: every write is checked before the first byte
is written, and if any of them fails the file is left as it was. Prints each
write as its offset, the bytes before and the bytes after.

)help";

// Why the undo goes in reverse order: if one offset goes from 10 to 20 and then to 30, the bytes
// overwritten are 10 and 20. Put back last first, they leave 10, as it was; put back in the order
// of the writes, they would leave 20.
constexpr std::string_view kApplyOptions = R"help(Options:
  --rom PATH          The ROM image to patch (default: file.bin in the working
                      directory).
  --dry-run           Check everything and print the writes, but write nothing.
  --undo-ips FILE     Once the change has landed, write FILE, an IPS patch that
                      puts back every byte the change overwrote, in reverse
                      order; apply-ips FILE then gives the ROM image back as it
                      was. Written whole or not at all, and not at all when the
                      change fails. A FILE of - is standard output.
  -o, --output NEW    Write the patched ROM image to NEW, whole or not at all,
                      and leave the ROM image as it is: no journal, no lock.

)help";

// One text for two command names, which is why both usages stand in it. Patches are checked
// against the ROM before the change, not against each other's results, so a patch made for the
// output of another does not fit here. Where one patch writes 05 at an offset and a second also
// writes 05, that is one write; where the second writes 06, the whole change is refused.
constexpr std::string_view kApplyIpsHelp =
    R"help(Usage: vornic-patch apply-ips PATCH [PATCH ...] [--rom PATH]
                              [--output NEW [--ignore-checksum]]
                              [--dry-run | --undo-ips FILE]
       vornic-patch apply-bps PATCH [PATCH ...] [--rom PATH]
                              [--output NEW [--ignore-checksum]]
                              [--dry-run | --undo-ips FILE]

Applies the patches PATCH to the ROM image as one change, with the checks of
apply. apply-ips and apply-bps are the same command: each takes IPS, BPS and
UPS patches alike, told by their first bytes ("PATCH", "BPS1" or "UPS1"), and
a mix of them. A PATCH of - is read from standard input, once at most.

Every patch is read whole and checked first, against the ROM image as it is
before the change, and nothing is written if any is refused. An IPS patch: a
file cut short, a missing "EOF", and anything after "EOF" but the three bytes
of a size to cut the ROM to, naming the offset in the patch. A BPS patch: its
own CRC32, the ROM's size and CRC32 against the source's it names (both values
are told), and the CRC32 of the target it builds. A UPS patch turns either of
its two files into the other: the ROM's size and CRC32 must be those of one of
them, and the result's CRC32 that of the other. A patch that makes the ROM
image longer or shorter (an IPS record past its end or a size after "EOF", a
BPS or UPS result of another size) is refused, before anything is built: a ROM
image is never made longer or shorter in place; write the patched image to a
new file with --output NEW instead, where such a patch goes alone. A ROM image
512 bytes longer than a multiple of 32 KiB whose bytes after the first 512 are
a BPS patch's source (or either file of a UPS patch) is patched beneath that
copier header, which is kept, and the report says so.

Several patches are combined: where two write different bytes at one offset,
the change is refused, naming both patches and the first offsets where they
collide; bytes they agree on are written once. Only the bytes that differ are
written, all of them as one change, with one journal and one undo patch.

)help";

// The size after "EOF" has three bytes: 08 00 00 cuts the image to 524,288 bytes. Checks can be
// left out only with --output, where the ROM image itself stays as it is and a wrong result costs
// no more than the new file.
constexpr std::string_view kApplyIpsOptions = R"help(Options:
  --rom PATH          The ROM image to patch (default: file.bin in the working
                      directory).
  -o, --output NEW    Write the patched ROM image to NEW, whole or not at all,
                      and leave the ROM image as it is (no journal, no lock). A
                      patch may change the size here: IPS records past the end
                      grow it, the size after "EOF" cuts it. A NEW of - is
                      standard output.
  --ignore-checksum   With --output only: apply a BPS patch to a ROM image whose
                      CRC32 is not the patch's source's, and keep a result
                      whose CRC32 is not its target's, telling each check left
                      out. Its own CRC32, the sizes and the actions are still
                      checked.
  --dry-run           Check everything and print the writes, but write
                      nothing.
  --undo-ips FILE     Once the change has landed, write FILE, an IPS patch that
                      puts back every byte the change overwrote. A FILE of - is
                      standard output.

)help";

// Two examples of the joining: 01 02 written at 0x10 and then 03 at 0x11 become one record at 0x10
// with 01 03. A plain record takes five bytes besides its data and a run-length record eight in
// all, so a run standing alone gets shorter from four equal bytes on.
constexpr std::string_view kIpsHelp =
    R"help(Usage: vornic-patch ips -o OUT.ips [--rom PATH] ENTRY VALUE [ENTRY VALUE ...]

Writes the entries' writes, in the order given, to OUT.ips as an IPS patch of
the bytes they leave: overlapping and adjacent writes as one record, a later
write over an earlier one, and a run of one repeated byte as a run-length
record where that is shorter. OUT.ips is written whole or not at all. The ROM
image is not changed.

)help";

// The three offset bytes 45 4F 46 are the letters E, O and F, so a patcher would take such a
// record for the end of the patch. runIps reads the ROM's byte only after a first encoding has
// asked for it, which is why --rom is seldom needed. The other limit comes from the same three
// bytes: 0xFFFFFF is the largest offset they hold, one below 0x1000000.
constexpr std::string_view kIpsOptions = R"help(Options:
  -o, --output PATH   The IPS patch file to write. A PATH of - writes it to
                      standard output, and the report goes to standard error.
  --rom PATH          The ROM to read the byte at 0x454F45 from, read only when
                      a write starts at 0x454F46 (see below).

An IPS record cannot start at 0x454F46, as those offset bytes read "EOF", the
end mark. Such a record starts at 0x454F45 instead and carries the byte at
0x454F45 first: the one a write of the same patch puts there, or else the
ROM's own, read from --rom. With neither, ips refuses. A write at 0x1000000
or beyond does not fit an IPS record and is refused. No entry of the catalogue
writes at either.

)help";

// Unlike ips, this command needs the whole ROM image, since the patch carries a CRC32 of the image
// before and after. The ROM is not changed, so helpText adds no kSafetyHelp.
constexpr std::string_view kBpsHelp =
    R"help(Usage: vornic-patch bps -o OUT.bps [--rom PATH] [--metadata TEXT|@FILE]
                        ENTRY VALUE [ENTRY VALUE ...]

Writes a BPS patch to OUT.bps that turns the ROM image as it is now into the
ROM image with the entries applied, in the order given, as apply would leave
it. Both have the same size. The patch holds the CRC32 of the ROM before, of
the ROM after and of the patch itself, so a patcher refuses it on any other ROM
and notices a damaged patch. The ROM image is read whole and never changed;
OUT.bps is written whole or not at all. Prints each write as its offset, the
bytes before and the bytes after.

)help";

// The @ decides how the argument is taken: "@notes.txt" means the bytes of that file, "notes.txt"
// the text itself.
constexpr std::string_view kBpsOptions = R"help(Options:
  -o, --output PATH   The BPS patch file to write. A PATH of - writes it to
                      standard output, and the report goes to standard error.
  --rom PATH          The ROM image the patch starts from (default: file.bin in
                      the working directory).
  --metadata TEXT|@FILE
                      Carry TEXT in the patch as its metadata, or with @ the
                      bytes of FILE (@- reads standard input). info shows it.

)help";

// The limits told here follow from the widths of the IPS fields. A record's length has two bytes,
// so 70,000 changed bytes need at least two records, such as 65,535 and 4,465. Offsets and the
// size after "EOF" have three, so 16,777,215 is the largest of either.
constexpr std::string_view kDiffHelp =
    R"help(Usage: vornic-patch diff ORIGINAL MODIFIED -o OUT.ips|OUT.bps|OUT.ups
                         [--format ips|bps|ups] [--metadata TEXT|@FILE]

Writes the patch that turns the ROM image ORIGINAL into MODIFIED, byte for
byte: an IPS patch when the name of -o ends in .ips, a BPS patch when it ends
in .bps, a UPS patch when it ends in .ups (in any case), or the format --format
names. Both images are read whole
and never changed; the patch is written whole or not at all, and never over
either image or file.bin.

An IPS patch carries each run of changed bytes in records of up to 65,535
bytes, with a run of one repeated byte as a run-length record wherever that is
shorter, and changes a few bytes apart in one record. A longer MODIFIED is
grown by records past ORIGINAL's end, a shorter one cut by its size after
"EOF" (apply-ips makes such a change only with --output). IPS cannot do
everything: a change at 0x1000000 or beyond, where no record can start, and a
cut to 16777216 bytes or more are refused, with the advice to write a .bps
patch, which carries both. A BPS patch holds the CRC32 of both images and of
itself, and copies what moved or repeats from where it already is, so that it
carries only what is new. A UPS patch holds the changed bytes XORed with the
original's and the same CRC32s, and turns either image into the other.

Options:
  -o, --output PATH   The patch file to write. A PATH of - writes it to standard
                      output, and the report goes to standard error.
  --format ips|bps|ups
                      The patch's format, whatever the name of -o ends in.
  --metadata TEXT|@FILE
                      BPS only: carry TEXT in the patch as its metadata, or
                      with @ the bytes of FILE (@- reads standard input).

)help";

// The two ways told here are the two calls in runRecover: recoverRom without --discard,
// discardJournal with it. --leave-half-changed is only passed on in the options; the choice
// between the calls does not depend on it. What is printed of a discarded journal comes from
// printHeld, which stops after 20 writes and counts the rest.
constexpr std::string_view kRecoverHelp =
    R"help(Usage: vornic-patch recover [--rom PATH] [--discard [--leave-half-changed]]

Deals with PATH-journal (file.bin-journal), which a change that was interrupted
by a crash or a power loss leaves beside the ROM image. Without --discard, puts
its old bytes back now, as the next change would first: only when every byte it
covers holds either the byte from before that change or one the change wrote,
and the ROM image, with the old bytes back, has the CRC-32 the journal keeps of
it. A change found whole is kept; only the journal goes. Anything else means
the ROM image changed after the interrupted change (a restored copy, another
program's write): nothing is written, and the journal stays. A journal of an
earlier version of this program, which cannot show that, is put back here, on
your word, and never by a change. With --discard, prints what the journal held
and deletes it, leaving the ROM image as it is: a journal of this program,
whole or cut short, or any file of yours under its name, is deleted so. A
journal whose change could still be put back stays, as deleting it would leave
the ROM image half changed (how many bytes is said), unless
--leave-half-changed says that this is meant.

Options:
  --rom PATH          The ROM image whose journal it is (default: file.bin in
                      the working directory).
  --discard           Delete the journal without putting anything back.
  --leave-half-changed
                      With --discard: delete it even when its change could
                      still be put back, and leave the ROM image half changed.

)help";

// Added for apply, apply-ips, apply-bps and recover, and to the general help, as these deal with
// changes to the ROM in place and the journal kept for them. The commands that only read the ROM
// go without it.
constexpr std::string_view kSafetyHelp =
    R"help(A change reaches the ROM whole or not at all. Before its first byte moves, the
bytes it overwrites are kept in PATH-journal beside the ROM (file.bin-journal)
and flushed to the disk; the journal goes once the ROM is. If a crash or a
power loss cuts a change short, the next change to that ROM puts those bytes
back first and says so; show and a dry run tell when a journal is waiting. A
journal that does not match the ROM (another file, another owner, or a ROM
changed since) is left alone and every change is refused: see vornic-patch
recover. Where no journal can be made, the change goes on without one and says
so. One change at a time: a second one waits about two seconds for the first,
then gives up.

)help";

// Has to stay the last block of every help text: it is the one block that ends without a blank
// line, so anything joined after it would run straight on. The numbers are written out here, while
// commands return named constants such as kExitFileError, so a changed constant needs a change
// here too.
constexpr std::string_view kExitStatusHelp =
    R"help(Exit status: 0 when done; 1 when a file cannot be read or written (also when a
record of an IPS patch lies beyond the end of the ROM image, when a dry run
finds that a real change would be refused, and when an undo patch cannot be
written after its change landed); 2 when the command line is wrong, a patch is
malformed, or diff cannot write the format asked for; 3 when a change landed
(in the ROM, or in the patch file) but its report could not be printed. Apart
from those two cases of a change that landed, an error leaves the ROM and every
file as they were, or as the journal puts them back.
)help";

// The views point at string literals, which live as long as the program, and the result is a
// string of its own. No separator is put in: a block that lost its blank line at the end would
// stand right against the next heading.
std::string joined(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts)
        text += part;
    return text;
}

} // namespace

// With no topic this gives the general help, the same as for Command::Help. The switch has no
// default, so a command added without a case of its own would also end up at the general help
// instead of failing.
std::string helpText(std::optional<Command> topic)
{
    // "help help" and "help --help" tell about everything, which covers help itself.
    switch (topic.value_or(Command::Help)) {
    case Command::List:
        return joined({kListHelp, kExitStatusHelp});
    // The entry help goes between usage and options, so that ENTRY is explained right after the
    // usage that names it; apply, ips and bps follow the same order.
    case Command::Show:
        return joined({kShowHelp, kEntryHelp, kShowOptions, kExitStatusHelp});
    case Command::Info:
        return joined({kInfoHelp, kExitStatusHelp});
    case Command::Apply:
        return joined({kApplyHelp, kEntryHelp, kApplyOptions, kSafetyHelp, kExitStatusHelp});
    // Both names lead to the same blocks, so the help cannot differ between the two commands.
    case Command::ApplyIps:
    case Command::ApplyBps:
        return joined({kApplyIpsHelp, kApplyIpsOptions, kSafetyHelp, kExitStatusHelp});
    case Command::Ips:
        return joined({kIpsHelp, kEntryHelp, kIpsOptions, kExitStatusHelp});
    case Command::Bps:
        return joined({kBpsHelp, kEntryHelp, kBpsOptions, kExitStatusHelp});
    case Command::Diff:
        return joined({kDiffHelp, kExitStatusHelp});
    case Command::Recover:
        return joined({kRecoverHelp, kSafetyHelp, kExitStatusHelp});
    // These two leave the switch for the general help below, the one text that lists --version.
    case Command::Help:
    case Command::Version:
        break;
    }
    // Only the general help uses kProgramHelp and kProgramOptions; the other three blocks are
    // shared with the commands' own help, so an edit to them shows in several places.
    return joined({kProgramHelp, kEntryHelp, kProgramOptions, kSafetyHelp, kExitStatusHelp});
}

} // namespace VornicEditor::Cli
