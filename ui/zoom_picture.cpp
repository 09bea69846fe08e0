#include "ui/zoom_picture.h"

#include <QEvent>
#include <QImageReader>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace VornicEditor
{
namespace
{

// A frame time of 0 would spin the processor; browsers hold such frames, too.
constexpr int kShortestFrameMs = 10;

} // namespace

ZoomPicture::ZoomPicture(QWidget* parent) : QWidget(parent)
{
    // Every frame is drawn over the window's background, so a new frame repaints this widget
    // alone.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (parent)
        parent->installEventFilter(this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ZoomPicture::showNextFrame);
}

ZoomPicture::~ZoomPicture() = default;

bool ZoomPicture::load(const QString& fileName, const char* format)
{
    auto reader = std::make_unique<QImageReader>(fileName, format);
    // A named format goes to its own reader: otherwise every image plugin is loaded and asked
    // whether it reads that format before the one named is.
    reader->setAutoDetectImageFormat(!format);
    if (!reader->canRead())
        return false;
    const bool animated = reader->supportsAnimation() && reader->imageCount() != 1;
    const int frameCount = animated ? reader->imageCount() : 1;
    const int loopCount = animated ? reader->loopCount() : 0;
    QImage first = reader->read();
    if (first.isNull())
        return false;

    timer_.stop();
    format_ = format;
    source_ = fileName;
    pictureSize_ = first.size();
    frameCount_ = std::max(frameCount, 1);
    loopCount_ = loopCount;
    loopsDone_ = 0;
    current_ = 0;
    missedFrames_ = false;
    frames_.assign(1, {});
    delays_.assign(1, std::max(reader->nextImageDelay(), kShortestFrameMs));
    decoded_ = std::move(first);
    reader_ = animated ? std::move(reader) : nullptr;
    // The next frame is read once this one has been seen: before the window's first frame
    // it would only hold that frame back.
    playOnPaint_ = animated;
    update();
    return true;
}

QRect ZoomPicture::pictureRect() const
{
    if (pictureSize_.isEmpty())
        return {};
    const QSize fitted = pictureSize_.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void ZoomPicture::showNextFrame()
{
    scaledFrame(); // the frame going away is kept, scaled, for the next loop
    const auto next = std::size_t(current_) + 1;
    if (next < frames_.size()) {
        current_ = int(next);
    } else if (QImage frame = reader_ ? reader_->read() : QImage(); !frame.isNull()) {
        // A frame that could not be scaled (the widget has no size yet) goes unseen.
        missedFrames_ = missedFrames_ || frames_[std::size_t(current_)].isNull();
        decoded_ = std::move(frame);
        frames_.emplace_back();
        delays_.push_back(std::max(reader_->nextImageDelay(), kShortestFrameMs));
        current_ = int(next);
    } else {
        // Every frame has been read, and each is kept scaled.
        reader_.reset();
        frameCount_ = int(frames_.size());
        ++loopsDone_;
        if (loopCount_ >= 0 && loopsDone_ > loopCount_)
            return; // played as often as the file asks: the last frame stays
        current_ = 0;
    }
    update();
    emit frameChanged(current_);
    timer_.start(delays_[std::size_t(current_)]);
}

const QPixmap& ZoomPicture::scaledFrame()
{
    QPixmap& scaled = frames_[std::size_t(current_)];
    if (scaled.isNull() && !decoded_.isNull() && !pictureRect().isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        scaled = QPixmap(pictureRect().size() * ratio);
        scaled.setDevicePixelRatio(ratio);
        scaled.fill(Qt::transparent);
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(), pictureRect().size()), decoded_);
        painter.end();
        decoded_ = {};
    }
    return scaled;
}

void ZoomPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    backdrop_ = {};
    // Frames scaled for another size, or never scaled, cannot be scaled anew once their
    // decoded pictures are gone: the picture starts over. Before its first showing nothing is
    // scaled yet.
    const auto scaledElsewhere = [this](const QPixmap& frame) {
        return !frame.isNull() && frame.deviceIndependentSize().toSize() != pictureRect().size();
    };
    if (missedFrames_ || std::any_of(frames_.begin(), frames_.end(), scaledElsewhere))
        load(source_, format_.isEmpty() ? nullptr : format_.constData());
}

bool ZoomPicture::eventFilter(QObject* watched, QEvent* event)
{
    // What the window shows behind this widget changes with its size (a stretched picture)
    // and its colours.
    if (watched == parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::PaletteChange)) {
        backdrop_ = {};
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void ZoomPicture::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    if (backdrop_.isNull() || backdrop_.devicePixelRatio() != ratio) {
        backdrop_ = QPixmap(size() * ratio);
        backdrop_.setDevicePixelRatio(ratio);
        backdrop_.fill(Qt::transparent);
        if (QWidget* window = parentWidget())
            window->render(&backdrop_, QPoint(), QRegion(geometry()),
                           QWidget::DrawWindowBackground);
    }
    const QPixmap& frame = scaledFrame();
    QPainter painter(this);
    painter.drawPixmap(0, 0, backdrop_);
    if (!frame.isNull())
        painter.drawPixmap(pictureRect().topLeft(), frame);
    if (playOnPaint_) {
        playOnPaint_ = false;
        timer_.start(delays_[std::size_t(current_)]);
    }
}

} // namespace VornicEditor
