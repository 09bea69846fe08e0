// Writes the main window's background at the window's own size, scaled as the window scales it
// for any other size, so that the window can show its first frame without decoding and scaling
// the full-size picture. Run by the build:
//
//   scale_background FULL-SIZE-PICTURE WIDTH HEIGHT OUTPUT
//
// The output's format follows its suffix; PPM, uncompressed, is read fastest.
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: scale_background FULL-SIZE-PICTURE WIDTH HEIGHT OUTPUT\n");
        return 2;
    }
    const QImage full(QString::fromLocal8Bit(argv[1]));
    const QSize size(QString::fromLatin1(argv[2]).toInt(), QString::fromLatin1(argv[3]).toInt());
    if (full.isNull() || size.isEmpty()) {
        std::fprintf(stderr, "scale_background: cannot read %s, or no size given\n", argv[1]);
        return 1;
    }
    // The same call as the window's: RGB32, smoothly scaled, aspect ratio not kept.
    const QImage scaled = full.convertToFormat(QImage::Format_RGB32)
                              .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!scaled.save(QString::fromLocal8Bit(argv[4]))) {
        std::fprintf(stderr, "scale_background: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
