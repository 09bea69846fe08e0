#include "ui/workspace.h"

#include <QFileInfo>

namespace VornicEditor
{

Workspace Workspace::forRom(const std::string& romPath)
{
    // The folder of the name as given, not of a link's target: the pictures stand beside
    // what the user opened.
    return {romPath, QDir(QFileInfo(QString::fromStdString(romPath)).absolutePath()), {}};
}

} // namespace VornicEditor
