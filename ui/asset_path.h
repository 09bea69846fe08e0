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

// Where a picture or map document is found: in the ROM's folder when it is there, which lets
// a user keep pictures of their own beside their ROM, else in the program's data folder when
// one is given and holds it. Found in neither, the ROM folder's path, which the user is told.
QString findAssetPath(std::string_view relativePath, const QDir& romFolder,
                      const QString& dataFolder);

// The folder the installed program keeps its pictures and map documents in: share/vornic-editor
// beside the program's bin/ (wherever it was installed), and on Windows the program's own
// folder, as the zip holds them. Needs a QCoreApplication.
QString installedDataFolder();

} // namespace VornicEditor
