// A name as a message may show it: a path or a patch's name comes from outside, and a control
// character in it could move a terminal's cursor or hide text, so each comes out as an escape
// such as \x1B (\u009B for those of two bytes in UTF-8).
#pragma once

#include <string>

namespace VornicEditor
{

std::string printableName(const std::string& name);

} // namespace VornicEditor
