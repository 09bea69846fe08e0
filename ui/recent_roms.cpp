#include "ui/recent_roms.h"

#include <QSettings>

namespace VornicEditor
{
namespace
{

const QString kRecentKey = QStringLiteral("recentRoms");
const QString kOriginalKey = QStringLiteral("originalRom");

QSettings editorSettings()
{
    return QSettings(QStringLiteral("Vornic"), QStringLiteral("Vornic Editor"));
}

} // namespace

QStringList recentRoms()
{
    return editorSettings().value(kRecentKey).toStringList();
}

void rememberRom(const QString& path)
{
    QStringList roms = recentRoms();
    roms.removeAll(path);
    roms.prepend(path);
    while (roms.size() > kRecentRomsKept)
        roms.removeLast();
    editorSettings().setValue(kRecentKey, roms);
}

QString rememberedOriginalRom()
{
    return editorSettings().value(kOriginalKey).toString();
}

void rememberOriginalRom(const QString& path)
{
    editorSettings().setValue(kOriginalKey, path);
}

} // namespace VornicEditor
