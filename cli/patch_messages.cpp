/*
 * Turns the error value of a refused IPS encoding or decoding into a phrase without a closing full
 * stop. Each function words the offset first, then picks the phrase by error code; a result with
 * no error gives an empty string.
 */
#include "cli/patch_messages.h"

#include "text/display_text.h"

namespace VornicEditor::Cli
{

std::string ipsErrorText(const IpsEncoding& encoding)
{
    // This is an offset in the ROM, while ipsReadErrorText names one in the patch file.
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
    // A record at offset 0x454F46 would begin with the bytes "EOF" and read as the end mark, hence
    // the earlier start.
    case IpsError::NeedsByteBeforeEof:
        return where + " must start one byte earlier in an IPS patch and carry the byte at " +
               hexOffset(kIpsByteBeforeEofOffset) +
               ", which is unknown: give the ROM to read it from with --rom PATH";
    }
    return {};
}

// The phrases begin with a verb, as in "is cut short", so the caller has to put a subject before
// them.
std::string ipsReadErrorText(const IpsDecoding& decoding)
{
    const std::string where = "patch offset " + hexOffset(std::int64_t(decoding.errorAt));
    switch (decoding.error) {
    case IpsReadError::None:
        break;
    case IpsReadError::NotIps:
        return "is not an IPS patch: it does not begin with \"PATCH\"";
    case IpsReadError::TruncatedHeader:
        return "is cut short: it ends inside its \"PATCH\" header";
    case IpsReadError::TruncatedRecord:
        return "is cut short: the record at " + where + " runs past the end of the file";
    case IpsReadError::EmptyRun:
        return "has a record at " + where + " that repeats a byte 0 times";
    case IpsReadError::MissingEof:
        return "is cut short: the \"EOF\" end mark is missing at " + where;
    case IpsReadError::TruncationExtension:
        return "asks at " + where +
               ", after \"EOF\", to cut the ROM to a new size, which is never done";
    case IpsReadError::BytesAfterEof:
        return "goes on after \"EOF\" at " + where;
    }
    return {};
}

} // namespace VornicEditor::Cli
