#include "ui/asset_path.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace VornicEditor
{

QString resolveAssetPath(std::string_view relativePath, const QDir& folder)
{
    QString path = QString::fromUtf8(relativePath);
    // QDir::fromNativeSeparators leaves backslashes alone outside Windows.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(folder.absoluteFilePath(path));
}

QString findAssetPath(std::string_view relativePath, const QDir& romFolder,
                      const QString& dataFolder)
{
    QString inRomFolder = resolveAssetPath(relativePath, romFolder);
    if (QFileInfo::exists(inRomFolder) || dataFolder.isEmpty())
        return inRomFolder;
    const QString inDataFolder = resolveAssetPath(relativePath, QDir(dataFolder));
    return QFileInfo::exists(inDataFolder) ? inDataFolder : inRomFolder;
}

QString installedDataFolder()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
#ifdef Q_OS_WIN
    return programFolder.absolutePath();
#else
    // From the build: the data folder relative to the program's folder, so that a moved or
    // staged install finds its own.
    return QDir::cleanPath(programFolder.absoluteFilePath(QStringLiteral(VORNIC_DATA_FOLDER)));
#endif
}

} // namespace VornicEditor
