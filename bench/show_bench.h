// `vornic-patch show` of a 64 MiB ROM, whose checksums it takes as it reads, against reading
// it and taking them in one pass and on three threads, measured in the same run.
#pragma once

namespace VornicEditor::Bench
{

void benchShow();

} // namespace VornicEditor::Bench
