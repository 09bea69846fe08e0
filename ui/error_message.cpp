#include "ui/error_message.h"

#include "ui/command_box.h"

#include <QMessageBox>

namespace VornicEditor
{

namespace
{

void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& objectName,
                 const QString& text)
{
    auto* box = new QMessageBox(icon, QObject::tr("Vornic Editor"), text, QMessageBox::Ok, parent);
    box->setObjectName(objectName);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    showCommandsOf(*box);
    box->open();
}

} // namespace

void showError(QWidget* parent, const QString& text)
{
    showMessage(parent, QMessageBox::Critical, QStringLiteral("errorMessage"), text);
}

void showNotice(QWidget* parent, const QString& text)
{
    showMessage(parent, QMessageBox::Information, QStringLiteral("noticeMessage"), text);
}

} // namespace VornicEditor
