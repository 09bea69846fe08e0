/*
 * Puts the refusals of the patch readers and encoders into words for the user. The texts for
 * reading a patch have no subject ("is cut short: ..."), so the patch's name must go before them;
 * those for a write, a diff or a collision stand by themselves. An error of None gives an empty
 * string. The switches have no default, so that a compiler can warn when an enumerator is added
 * without its text.
 */
#include "change/patch_messages.h"

#include "checksum/checksums.h"
#include "text/display_text.h"

namespace VornicEditor
{

std::string ipsErrorText(const IpsEncoding& encoding)
{
    const std::string where = "the write at " + hexOffset(encoding.failedOffset);
    switch (encoding.error) {
    case IpsError::None:
        break;
    case IpsError::BadByteCount:
        return where + " must have 1 to 4 bytes";
    case IpsError::NegativeOffset:
        return "a write cannot start before the beginning of the ROM";
    case IpsError::OffsetTooLarge:
        return where + " lies beyond 0xFFFFFF, the last offset an IPS record can name";
    // The offset 0x454F46 is spelled with the bytes "EOF", which a reader would take for the end
    // mark. The record has to start one byte earlier, and so needs the value of a byte that the
    // write itself does not give.
    case IpsError::NeedsByteBeforeEof:
        return where + " must start one byte earlier in an IPS patch and carry the byte at " +
               hexOffset(kIpsByteBeforeEofOffset) +
               ", which is unknown: give the ROM to read it from with --rom PATH";
    }
    return {};
}

// errorAt counts from the start of the patch, not of the ROM, and the text says so. The cases
// about the header leave it out.
std::string ipsReadErrorText(IpsReadError error, std::size_t errorAt)
{
    const std::string where = "patch offset " + hexOffset(std::int64_t(errorAt));
    switch (error) {
    case IpsReadError::None:
        break;
    case IpsReadError::NotIps:
        // A file is read as IPS when it is no patch of the other formats.
        return unknownPatchText();
    case IpsReadError::TruncatedHeader:
        return "is cut short: it ends inside its \"PATCH\" header";
    case IpsReadError::TruncatedRecord:
        return "is cut short: the record at " + where + " runs past the end of the file";
    // A run stores one byte and how often to repeat it, so a count of 0 would be a record that
    // changes nothing.
    case IpsReadError::EmptyRun:
        return "has a record at " + where + " that repeats a byte 0 times";
    case IpsReadError::MissingEof:
        return "is cut short: the \"EOF\" end mark is missing at " + where;
    case IpsReadError::BytesAfterEof:
        return "goes on after \"EOF\" at " + where;
    }
    return {};
}

std::string unknownPatchText()
{
    return "is neither an IPS, a BPS nor a UPS patch: it begins with none of \"PATCH\", \"BPS1\" "
           "and \"UPS1\"";
}

// What actual and expected hold depends on the error: sizes, positions, limits or CRC32s. A new
// case must read them as the code that fills in the refusal sets them. romName is worded into the
// sentence as given, so it must be ready to print.
std::string bpsReadErrorText(const BpsRefusal& refusal, const BpsHeader& header,
                             const std::string& romName)
{
    const std::string where = "at patch offset " + hexOffset(std::int64_t(refusal.patchOffset));
    const auto number = [](std::uint64_t value) { return std::to_string(value); };
    // Sizes and checksums share the same wide fields, so a CRC32 is cut back to its 32 bits before
    // it is printed.
    const auto crc = [](std::uint64_t value) { return crc32Text(std::uint32_t(value)); };
    switch (refusal.error) {
    case BpsReadError::None:
        break;
    case BpsReadError::NotBps:
        return "is not a BPS patch: it does not begin with \"BPS1\"";
    case BpsReadError::TooShort:
        return "is cut short: it has " + plural(refusal.actual, "byte", "bytes") +
               ", and a BPS patch has at least " + number(refusal.expected);
    // Here expected is the checksum stored at the patch's end and actual the one worked out from
    // its bytes.
    case BpsReadError::PatchCrcMismatch:
        return "is damaged or cut short: it ends with the CRC32 " + crc(refusal.expected) +
               ", but its bytes have the CRC32 " + crc(refusal.actual);
    case BpsReadError::BadNumber:
        return "holds a number " + where + " that runs past its actions or past 64 bits";
    // Here actual is the length declared and expected what is left for it: 40 and 12 give
    // "declares 40 bytes of metadata, but only 12 follow".
    case BpsReadError::MetadataTooLong:
        return "declares " + plural(refusal.actual, "byte", "bytes") + " of metadata, but only " +
               number(refusal.expected) + " follow";
    // Here expected is the limit of this program, not something the patch states.
    case BpsReadError::TargetTooLarge:
        return "would build a file of " + plural(refusal.actual, "byte", "bytes") +
               ", more than the " + number(refusal.expected) + " this program builds";
    case BpsReadError::SourceSizeWrong:
        return "is for a ROM of " + plural(refusal.expected, "byte", "bytes") + ", but " + romName +
               " has " + number(refusal.actual) + ": it is not the ROM the patch is for";
    case BpsReadError::SourceCrcWrong:
        // The ROM has the source's size; with the target's size and CRC32 too, it is the ROM
        // the patch is for, patched already.
        if (header.targetSize == header.sourceSize && refusal.actual == header.targetCrc)
            return "is for a ROM with the CRC32 " + crc(refusal.expected) + ", but " + romName +
                   " has the CRC32 " + crc(refusal.actual) +
                   ", that of the ROM the patch makes: " + romName + " is patched with it already";
        // Also reached when the ROM has the target's CRC32 but the patch changes the size: a ROM
        // of the source's size cannot then be the target.
        return "is for a ROM with the CRC32 " + crc(refusal.expected) + ", but " + romName +
               " has the CRC32 " + crc(refusal.actual) + ": it is not the ROM the patch is for";
    case BpsReadError::ActionPastTarget:
        return "has an action " + where + " that writes up to byte " + number(refusal.actual) +
               " of a file of " + number(refusal.expected);
    case BpsReadError::TargetSizeWrong:
        return "makes a file of " + plural(refusal.actual, "byte", "bytes") + " where one of " +
               number(refusal.expected) + " is needed";
    // expected is the ROM's size and actual how far the read goes: 520 and 512 give "reads up to
    // byte 520 of a ROM of 512 bytes".
    case BpsReadError::SourceReadPastEnd:
        return "has an action " + where + " that reads up to byte " + number(refusal.actual) +
               " of a ROM of " + plural(refusal.expected, "byte", "bytes");
    // actual is a distance back from the start, so a position of -3 is told as 3 bytes.
    case BpsReadError::SourceCopyBeforeStart:
        return "has an action " + where + " that copies from " +
               plural(refusal.actual, "byte", "bytes") + " before the start of the ROM";
    case BpsReadError::TargetCopyBeforeStart:
        return "has an action " + where + " that copies from " +
               plural(refusal.actual, "byte", "bytes") + " before the start of its result";
    case BpsReadError::TargetReadPastEnd:
        return "has an action " + where + " that carries " + number(refusal.actual) +
               " bytes, but only " + number(refusal.expected) + " follow";
    // A copy from the result may overlap what it is writing, since it goes byte by byte, but it
    // cannot start at a byte that is not made yet. expected is the number made so far.
    case BpsReadError::TargetCopyAhead:
        return "has an action " + where + " that copies byte " + number(refusal.actual) +
               " of its result, of which only " + number(refusal.expected) + " are made";
    case BpsReadError::TargetIncomplete:
        return "is cut short: its actions make " + plural(refusal.actual, "byte", "bytes") +
               " of the " + number(refusal.expected) + " it declares";
    case BpsReadError::TargetCrcWrong:
        return "makes a file with the CRC32 " + crc(refusal.actual) + " instead of the " +
               crc(refusal.expected) + " it declares: the patch is wrong";
    case BpsReadError::OutOfMemory:
        return "needs " + plural(refusal.expected, "byte", "bytes") +
               " of memory for its result, which the system does not give";
    }
    return {};
}

// Differs from the BPS texts where a UPS patch works both ways: the ROM may be either of its two
// files, so a mismatch may have to name both sides.
std::string upsReadErrorText(const UpsRefusal& refusal, const UpsHeader& header,
                             const std::string& romName)
{
    const std::string where = "at patch offset " + hexOffset(std::int64_t(refusal.patchOffset));
    const auto number = [](std::uint64_t value) { return std::to_string(value); };
    const auto crc = [](std::uint64_t value) { return crc32Text(std::uint32_t(value)); };
    const auto bytes = [](std::uint64_t count) { return plural(count, "byte", "bytes"); };
    switch (refusal.error) {
    case UpsReadError::None:
        break;
    case UpsReadError::NotUps:
        return "is not a UPS patch: it does not begin with \"UPS1\"";
    case UpsReadError::TooShort:
        return "is cut short: it has " + bytes(refusal.actual) + ", and a UPS patch has at least " +
               number(refusal.expected);
    case UpsReadError::PatchCrcMismatch:
        return "is damaged or cut short: it ends with the CRC32 " + crc(refusal.expected) +
               ", but its bytes have the CRC32 " + crc(refusal.actual);
    case UpsReadError::BadNumber:
        return "holds a number " + where + " that runs past its records or past 64 bits";
    case UpsReadError::ResultTooLarge:
        return "would build a file of " + bytes(refusal.actual) + ", more than the " +
               number(refusal.expected) + " this program builds";
    case UpsReadError::InputSizeWrong:
        // With equal sizes there is one size to name. With 512 and 1024, a ROM of 700 is told "is
        // for a ROM of 512 bytes or, taken back, of 1024".
        if (header.sourceSize == header.targetSize)
            return "is for a ROM of " + bytes(header.sourceSize) + ", but " + romName + " has " +
                   number(refusal.actual) + ": it is not the ROM the patch is for";
        return "is for a ROM of " + bytes(header.sourceSize) + " or, taken back, of " +
               number(header.targetSize) + ", but " + romName + " has " + number(refusal.actual) +
               ": it is not the ROM the patch is for";
    case UpsReadError::InputCrcWrong:
        // Equal sizes do not tell which way the patch would go, so both checksums are named. With
        // different sizes, the ROM's size has settled the direction, and expected is the one
        // checksum that fits it.
        if (header.sourceSize == header.targetSize)
            return "is for a ROM with the CRC32 " + crc(header.sourceCrc) + " or, taken back, " +
                   crc(header.targetCrc) + ", but " + romName + " has the CRC32 " +
                   crc(refusal.actual) + ": it is not the ROM the patch is for";
        return "is for a ROM of this size with the CRC32 " + crc(refusal.expected) + ", but " +
               romName + " has the CRC32 " + crc(refusal.actual) +
               ": it is not the ROM the patch is for";
    // A record's bytes end with a zero byte. Without one, the record would run on into the three
    // CRC32s that close the patch.
    case UpsReadError::RecordUnended:
        return "has a record " + where + " whose bytes run into its checksums without their end";
    case UpsReadError::RecordPastEnd:
        return "has a record " + where + " that changes byte " + number(refusal.actual) +
               ", past the end of both files it is for (" + bytes(refusal.expected) + ")";
    case UpsReadError::ResultCrcWrong:
        return "makes a file with the CRC32 " + crc(refusal.actual) + ", not the " +
               crc(refusal.expected) + " it declares: the patch is damaged";
    case UpsReadError::OutOfMemory:
        return "needs " + bytes(refusal.expected) +
               " of memory for its result, and there is not enough memory";
    }
    return {};
}

// Both refusals come from the 3-byte numbers of the IPS format, so each points to a .bps patch,
// which has no such limit.
std::string ipsDiffErrorText(const IpsDiff& diff, const std::string& originalName,
                             const std::string& modifiedName)
{
    switch (diff.error) {
    case IpsDiffError::None:
        break;
    // An IPS patch shortens a file by a 3-byte size after its end mark, so the new size has to
    // stay below kIpsOffsetLimit. Both sizes are given to show that the image shrinks.
    case IpsDiffError::SizeTooLarge:
        return modifiedName + " has " + plural(diff.modifiedSize, "byte", "bytes") + " and " +
               originalName + " " + std::to_string(diff.originalSize) +
               ", but an IPS patch cannot cut a ROM image to " + std::to_string(kIpsOffsetLimit) +
               " bytes or more; write a .bps patch instead";
    case IpsDiffError::OffsetTooLarge:
        return "the change at " + hexOffset(std::int64_t(diff.failedOffset)) +
               " lies beyond 0xFFFFFF, the last offset an IPS record can name; write a .bps "
               "patch instead";
    }
    return {};
}

// For a merge that did collide: offsets must hold at least one entry, as the first is read without
// a check. patches must be the list that was merged, in the same order, because the collision
// names its two patches by index.
std::string collisionText(const MergedWrites& merged, std::span<const PatchWrites> patches)
{
    const WriteCollision& collision = merged.collision;
    const std::string& first = patches[collision.firstPatch].name;
    const std::string& second = patches[collision.secondPatch].name;
    std::string offsets;
    // Joins the offsets as in a sentence: one stands alone, two become "A and B", three "A, B and
    // C".
    for (std::size_t i = 0; i < collision.offsets.size(); ++i)
        offsets += (i == 0                              ? ""
                    : i + 1 == collision.offsets.size() ? " and "
                                                        : ", ") +
                   hexOffset(std::int64_t(collision.offsets[i]));
    // The two bytes belong to the first offset alone, so it is named again beside them; the other
    // offsets are listed without their values.
    return first + " and " + second + " write different bytes at " + offsets + " (at " +
           hexOffset(std::int64_t(collision.offsets[0])) + ": " + hexByte(collision.firstByte) +
           " and " + hexByte(collision.secondByte) + "): the patches collide.";
}

} // namespace VornicEditor
