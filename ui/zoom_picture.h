#pragma once

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QImageReader;

namespace VornicEditor
{

// Shows a still or animated picture scaled to the largest size that fits, with its aspect
// ratio kept, centred, over what its parent window shows behind it. Animated GIFs play from
// the moment their first frame has been painted, looping as the file asks.
//
// Each frame is decoded once and scaled once, the first time it shows, and only the scaled
// frames are kept: once the first loop is through, playing costs a copy per frame, no decoding
// and no scaling, and a new frame repaints this widget alone, not the window behind it.
class ZoomPicture final : public QWidget
{
    Q_OBJECT

public:
    explicit ZoomPicture(QWidget* parent = nullptr);
    ~ZoomPicture() override;

    // Shows the picture in a file or resource. On failure returns false and keeps what was
    // shown before. A format ("gif") spares Qt from asking every image plugin in turn what a
    // file without a suffix holds.
    bool load(const QString& fileName, const char* format = nullptr);

    QString source() const { return source_; }
    bool isAnimated() const { return frameCount_ > 1; }
    int frameCount() const { return frameCount_; }
    int currentFrame() const { return current_; }
    bool isPlaying() const { return timer_.isActive(); }
    // Where the picture lands inside the widget.
    QRect pictureRect() const;

signals:
    void frameChanged(int frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNextFrame();
    // The frame shown now at the widget's size, scaled from the decoded frame the first time.
    const QPixmap& scaledFrame();

    std::unique_ptr<QImageReader> reader_; // until every frame has been read once
    QByteArray format_;
    QString source_;
    QSize pictureSize_;
    int frameCount_ = 0;
    int loopCount_ = 0; // loops after the first; -1: for ever
    int loopsDone_ = 0;
    int current_ = 0;
    bool missedFrames_ = false;   // a frame was read while the widget had no size to scale it to
    bool playOnPaint_ = false;    // loaded animated, its first frame not painted yet
    QImage decoded_;              // the frame last read, until it is scaled
    std::vector<QPixmap> frames_; // scaled, by frame number
    std::vector<int> delays_;     // milliseconds each frame shows, by frame number
    QPixmap backdrop_;            // what the parent paints behind this widget
    QTimer timer_;
};

} // namespace VornicEditor
