#include "ui/asset_path.h"

namespace VornicEditor
{

QString resolveAssetPath(std::string_view relativePath, const QDir& folder)
{
    QString path = QString::fromUtf8(relativePath);
    // QDir::fromNativeSeparators leaves backslashes alone outside Windows.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(folder.absoluteFilePath(path));
}

} // namespace VornicEditor
