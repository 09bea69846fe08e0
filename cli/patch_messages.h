// Why a patch could not be made or read, in the words vornic-patch prints: the formats hand
// back what went wrong as values, and only the command line turns them into text.
#pragma once

#include "formats/ips_decoder.h"
#include "formats/ips_encoder.h"

#include <string>

namespace VornicEditor::Cli
{

// Why encodeIps refused, in one line.
std::string ipsErrorText(const IpsEncoding& encoding);

// Why decodeIps refused, in one line naming the offset in the patch file.
std::string ipsReadErrorText(const IpsDecoding& decoding);

} // namespace VornicEditor::Cli
