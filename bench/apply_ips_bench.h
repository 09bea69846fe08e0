// apply-ips of large patches against the least such a change could do, in the same run.
#pragma once

namespace VornicEditor::Bench
{

void benchApplyIps();

} // namespace VornicEditor::Bench
