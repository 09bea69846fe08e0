#include "ui/window_icon.h"

#include <QImageReader>
#include <QPixmap>

namespace VornicEditor
{

QIcon editorIcon()
{
    // The larger sizes are left to the menu's theme. Each is read as the PNG it is, by Qt's
    // own reader: a file handed to the icon by name, or a format left to be found, has every
    // image plugin loaded and asked what it holds.
    static const QIcon icon = [] {
        QIcon sizes;
        for (const int side : {16, 32, 48, 64}) {
            QImageReader png(QStringLiteral(":/icons/%1x%1/apps/vornic-editor.png").arg(side),
                             "png");
            png.setAutoDetectImageFormat(false);
            sizes.addPixmap(QPixmap::fromImage(png.read()));
        }
        return sizes;
    }();
    return icon;
}

} // namespace VornicEditor
