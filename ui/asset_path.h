#pragma once

#include <QString>
#include <string_view>

namespace VornicEditor
{

// The program's asset paths are written with backslashes ("Images\UI\Nibbet.gif"); this turns
// one into an absolute path under the working directory, with the platform's separators.
QString resolveAssetPath(std::string_view relativePath);

} // namespace VornicEditor
