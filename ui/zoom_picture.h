#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

class QMovie;

namespace VornicEditor
{

// Shows a still or animated picture scaled to the largest size that fits, with its aspect
// ratio kept, centred. Animated GIFs play from the moment they are loaded; each new frame
// repaints this widget alone.
class ZoomPicture final : public QWidget
{
    Q_OBJECT

public:
    explicit ZoomPicture(QWidget* parent = nullptr);
    ~ZoomPicture() override;

    // Shows the picture in a file or resource. On failure returns false and keeps what was
    // shown before.
    bool load(const QString& fileName);

    QString source() const { return source_; }
    bool isAnimated() const { return movie_ != nullptr; }
    QMovie* movie() const { return movie_.get(); }
    // The frame shown now, at its own size.
    QImage currentImage() const;
    // Where the picture lands inside the widget.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QMovie> movie_;
    QImage still_;
    QString source_;
};

} // namespace VornicEditor
