#include "ui/window_icon.h"

#include <QPixmap>

namespace VornicEditor
{

QIcon editorIcon()
{
    // The larger sizes are left to the menu's theme. Each is read as the PNG it is: a file
    // handed to the icon by name has every image plugin asked what it holds.
    static const QIcon icon = [] {
        QIcon sizes;
        for (const int side : {16, 32, 48, 64})
            sizes.addPixmap(
                QPixmap(QStringLiteral(":/icons/%1x%1/apps/vornic-editor.png").arg(side), "png"));
        return sizes;
    }();
    return icon;
}

} // namespace VornicEditor
