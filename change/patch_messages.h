// Why a patch could not be made or read, in the words vornic-patch prints: the formats hand
// back what went wrong as values, and only the command line turns them into text.
#pragma once

#include "formats/bps_decoder.h"
#include "formats/ips_decoder.h"
#include "formats/ips_diff.h"
#include "formats/ips_encoder.h"
#include "formats/patch_merge.h"
#include "formats/ups_patch.h"

#include <string>

namespace VornicEditor
{

// Why encodeIps refused, in one line.
std::string ipsErrorText(const IpsEncoding& encoding);

// Why an IPS patch was refused as it was read, in one line naming the offset in the patch file.
std::string ipsReadErrorText(IpsReadError error, std::size_t errorAt);

// What a file that is no patch this program reads is called, after its name.
std::string unknownPatchText();

// Why readBpsHeader or decodeBps refused, in one line that follows the patch's name ("is
// not a BPS patch: ..."), naming the values that disagree; a source that has the target's size
// and CRC32 is told as patched already. header: as far as it was read. romName: the source as
// the user knows it.
std::string bpsReadErrorText(const BpsRefusal& refusal, const BpsHeader& header,
                             const std::string& romName);

// Why readUpsHeader or decodeUps refused, in the same manner. romName: the ROM as the user
// knows it, which may be either of the patch's two files.
std::string upsReadErrorText(const UpsRefusal& refusal, const UpsHeader& header,
                             const std::string& romName);

// Why diffAsIps refused, naming the sizes or the offset, with the hint to write BPS instead.
std::string ipsDiffErrorText(const IpsDiff& diff, const std::string& originalName,
                             const std::string& modifiedName);

// Which two patches collide where, and what each writes there.
std::string collisionText(const MergedWrites& merged, std::span<const PatchWrites> patches);

} // namespace VornicEditor
