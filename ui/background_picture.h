#pragma once

#include <QImage>
#include <QSize>

namespace VornicEditor
{

// The main window's background, stretched over the window at any size. At the window's own
// size it is a copy scaled at build time, shown from the program's resources as it lies there,
// without decoding or copying it; the 1920 x 1080 picture is decoded only for another size
// (maximised, or a display that scales), and kept only until the window is back at its size.
class BackgroundPicture final
{
public:
    // The picture at size, in device pixels of the given ratio; made once per size.
    const QImage& at(QSize size, qreal devicePixelRatio);

    // The window's own size, the one scaled at build time.
    static constexpr QSize kClientSize{989, 535};
    // Under these resource names.
    static const QString fullSize;
    static const QString atClientSize;

private:
    QImage full_;
    QImage scaled_;
};

} // namespace VornicEditor
