#include "ui/zoom_picture.h"

#include <QImageReader>
#include <QMovie>
#include <QPainter>

namespace VornicEditor
{

ZoomPicture::ZoomPicture(QWidget* parent) : QWidget(parent) {}

ZoomPicture::~ZoomPicture() = default;

bool ZoomPicture::load(const QString& fileName)
{
    QImageReader reader(fileName);
    if (!reader.canRead())
        return false;

    if (reader.supportsAnimation() && reader.imageCount() != 1) {
        auto movie = std::make_unique<QMovie>(fileName);
        if (!movie->isValid())
            return false;
        // A few small pictures: decoding each frame once beats decoding it on every loop.
        movie->setCacheMode(QMovie::CacheAll);
        connect(movie.get(), &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
        movie->start(); // reads the first frame before it returns
        if (movie->currentImage().isNull())
            return false;
        movie_ = std::move(movie);
        still_ = {};
    } else {
        QImage image = reader.read();
        if (image.isNull())
            return false;
        movie_.reset();
        still_ = std::move(image);
    }
    source_ = fileName;
    update();
    return true;
}

QImage ZoomPicture::currentImage() const
{
    return movie_ ? movie_->currentImage() : still_;
}

QRect ZoomPicture::pictureRect() const
{
    const QSize picture = movie_ ? movie_->currentImage().size() : still_.size();
    if (picture.isEmpty())
        return {};
    const QSize fitted = picture.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void ZoomPicture::paintEvent(QPaintEvent*)
{
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (movie_)
        painter.drawPixmap(target, movie_->currentPixmap());
    else
        painter.drawImage(target, still_);
}

} // namespace VornicEditor
