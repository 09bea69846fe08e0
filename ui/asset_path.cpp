#include "ui/asset_path.h"

#include <QDir>

namespace VornicEditor
{

QString resolveAssetPath(std::string_view relativePath)
{
    QString path = QString::fromUtf8(relativePath);
    // QDir::fromNativeSeparators leaves backslashes alone outside Windows.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(path));
}

} // namespace VornicEditor
