#include "ui/background_picture.h"

#include <QImageReader>

namespace VornicEditor
{

const QString BackgroundPicture::fullSize = QStringLiteral(":/MyForm/$this.BackgroundImage");
const QString BackgroundPicture::atClientSize = QStringLiteral(":/MyForm/backgroundAtClientSize");

const QPixmap& BackgroundPicture::at(QSize size, qreal devicePixelRatio)
{
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (scaled_.size() == pixels && scaled_.devicePixelRatio() == devicePixelRatio)
        return scaled_;
    QImage picture;
    if (QImageReader ready(atClientSize); ready.size() == pixels) {
        picture = ready.read();
        full_ = {};
    } else {
        if (full_.isNull())
            full_ = QImage(fullSize);
        picture = full_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    scaled_ = QPixmap::fromImage(std::move(picture));
    scaled_.setDevicePixelRatio(devicePixelRatio);
    return scaled_;
}

} // namespace VornicEditor
