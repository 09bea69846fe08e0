#include "error_message.h"

#include <QMessageBox>

namespace VornicEditor
{

void showError(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QObject::tr("Vornic Editor"), text,
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("errorMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace VornicEditor
