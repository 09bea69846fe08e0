// apply-ips of 100,000 and 1,000,000 one-byte records and apply-bps on 4 and 64 MiB ROMs, as
// processes, against their journaled floor measured in the same run.
#pragma once

namespace VornicEditor::Bench
{

void benchApplyPatches();

} // namespace VornicEditor::Bench
