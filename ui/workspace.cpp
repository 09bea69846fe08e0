#include "ui/workspace.h"

#include <QFileInfo>

namespace VornicEditor
{

Workspace Workspace::forRom(const std::string& romPath)
{
    // The folder of the name as given, not of a link's target: the pictures stand beside
    // what the user opened.
    const QFileInfo rom(QString::fromStdString(romPath));
    return {QDir::toNativeSeparators(rom.absoluteFilePath()).toStdString(),
            QDir(rom.absolutePath()),
            {}};
}

Workspace Workspace::atStart()
{
    Workspace workspace;
    workspace.romPath =
        QDir::toNativeSeparators(QDir::current().absoluteFilePath(QLatin1String(kRomFileName)))
            .toStdString();
    return workspace;
}

} // namespace VornicEditor
