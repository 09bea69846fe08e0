#pragma once

#include <QFont>

namespace VornicEditor
{

// The windows' fonts. The system's font matching picks the nearest installed face where this
// one is missing.
inline QFont controlFont(qreal points)
{
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setPointSizeF(points);
    return font;
}

// Every window's default: the layout's numbers assume this font's 8 x 16 character cell.
inline QFont formFont()
{
    return controlFont(8.25);
}

} // namespace VornicEditor
