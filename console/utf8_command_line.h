// The program's arguments in UTF-8, the encoding every name inside the program is in (the ROM
// writer hands its paths to Windows as UTF-16). Windows gives main its arguments in the
// system's code page, which cannot spell every name (a folder "日本" arrives as "??"); its
// wide command line can. Elsewhere the arguments are taken as they come.
#pragma once

#include <string>
#include <vector>

namespace VornicEditor
{

// The arguments after the program's name.
std::vector<std::string> utf8Arguments(int argc, char** argv);

} // namespace VornicEditor
