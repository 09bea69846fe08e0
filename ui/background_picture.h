#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

namespace VornicEditor
{

// The main window's background, stretched over the window at any size. At the window's own
// size it is a copy scaled at build time, read without decoding; the 1920 x 1080 picture is
// decoded only for another size (maximised, or a display that scales), and kept only until the
// window is back at its own size.
class BackgroundPicture final
{
public:
    // The picture at size, in device pixels of the given ratio; made once per size.
    const QPixmap& at(QSize size, qreal devicePixelRatio);

    // Under these resource names.
    static const QString fullSize;
    static const QString atClientSize;

private:
    QImage full_;
    QPixmap scaled_;
};

} // namespace VornicEditor
