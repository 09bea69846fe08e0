#pragma once

#include <QDir>
#include <QString>
#include <string_view>

namespace VornicEditor
{

// The program's asset paths are written with backslashes ("Images\UI\Nibbet.gif"); this turns
// one into an absolute path under folder (by default the working directory), with the
// platform's separators.
QString resolveAssetPath(std::string_view relativePath, const QDir& folder = QDir());

} // namespace VornicEditor
