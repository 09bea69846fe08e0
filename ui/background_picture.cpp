#include "ui/background_picture.h"

#include <QResource>

#include <cstdint>

namespace VornicEditor
{
namespace
{

// The build's copy: bare Format_RGB32 pixels, uncompressed. A copy is made only if they do
// not lie on whole 32-bit words.
QImage pictureAtClientSize()
{
    const QResource resource(BackgroundPicture::atClientSize);
    const QSize size = BackgroundPicture::kClientSize;
    const auto bytes = qint64(size.width()) * size.height() * 4;
    if (!resource.isValid() || resource.size() != bytes ||
        resource.compressionAlgorithm() != QResource::NoCompression)
        return {};
    const QImage inPlace(resource.data(), size.width(), size.height(), QImage::Format_RGB32);
    return reinterpret_cast<std::uintptr_t>(resource.data()) % 4 == 0 ? inPlace : inPlace.copy();
}

} // namespace

const QString BackgroundPicture::fullSize = QStringLiteral(":/MyForm/$this.BackgroundImage");
const QString BackgroundPicture::atClientSize = QStringLiteral(":/MyForm/backgroundAtClientSize");

const QImage& BackgroundPicture::at(QSize size, qreal devicePixelRatio)
{
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (scaled_.size() == pixels && scaled_.devicePixelRatio() == devicePixelRatio)
        return scaled_;
    QImage picture = pixels == kClientSize ? pictureAtClientSize() : QImage();
    if (picture.isNull()) {
        if (full_.isNull())
            full_ = QImage(fullSize, "png"); // named: Qt would ask every image plugin first
        picture = full_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        full_ = {};
    }
    scaled_ = std::move(picture);
    scaled_.setDevicePixelRatio(devicePixelRatio);
    return scaled_;
}

} // namespace VornicEditor
