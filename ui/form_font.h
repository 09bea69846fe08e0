#pragma once

#include <QFont>
#include <QFontInfo>

namespace VornicEditor
{

// The face the system's font matching picks for the layout's font, the nearest installed one
// where it is missing: looked up once, so that each size of it is not matched anew. Needs a
// QGuiApplication.
inline QString formFontFamily()
{
    static const QString family = [] {
        // Asked at the size the windows use most, so that the face loaded to answer is the
        // one their lists and boxes draw with, not one at a size no control has.
        QFont layoutFont(QStringLiteral("Microsoft Sans Serif"));
        layoutFont.setPointSizeF(8.25);
        return QFontInfo(layoutFont).family();
    }();
    return family;
}

// The windows' fonts.
inline QFont controlFont(qreal points)
{
    QFont font(formFontFamily());
    font.setPointSizeF(points);
    return font;
}

// Every window's default: the layout's numbers assume this font's 8 x 16 character cell.
inline QFont formFont()
{
    return controlFont(8.25);
}

} // namespace VornicEditor
