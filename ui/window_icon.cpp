#include "ui/window_icon.h"

namespace VornicEditor
{

QIcon editorIcon()
{
    // Decoded only when a window is shown; the larger sizes are left to the menu's theme.
    static const QIcon icon = [] {
        QIcon sizes;
        for (const int side : {16, 32, 48, 64})
            sizes.addFile(QStringLiteral(":/icons/%1x%1/apps/vornic-editor.png").arg(side),
                          QSize(side, side));
        return sizes;
    }();
    return icon;
}

} // namespace VornicEditor
