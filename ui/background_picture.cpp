#include "ui/background_picture.h"

#include <QString>

namespace VornicEditor
{

std::shared_future<QImage> backgroundPicture()
{
    static const std::shared_future<QImage> picture =
        std::async(std::launch::async, [] {
            return QImage(QStringLiteral(":/MyForm/$this.BackgroundImage"));
        }).share();
    return picture;
}

} // namespace VornicEditor
