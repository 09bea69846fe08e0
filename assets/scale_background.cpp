// Writes the main window's background at the window's own size, scaled as the window scales it
// for any other size, so that the window can show its first frame without decoding and scaling
// the full-size picture. Run by the build:
//
//   scale_background FULL-SIZE-PICTURE WIDTH HEIGHT OUTPUT
//
// The output holds nothing but the pixels, row after row, in QImage::Format_RGB32 and this
// machine's byte order: the program shows them straight from its resources, without a copy.
#include <QFile>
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
    QFile out(QString::fromLocal8Bit(argv[4]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(reinterpret_cast<const char*>(scaled.constBits()), scaled.sizeInBytes()) !=
            scaled.sizeInBytes() ||
        !out.flush()) {
        std::fprintf(stderr, "scale_background: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
