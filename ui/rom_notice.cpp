#include "ui/rom_notice.h"

#include "ui/command_box.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace VornicEditor
{

void noticeRomTrouble(QWidget* window, const QString& romPath, const QString& reason,
                      const RomTroubleChoices& choices)
{
    QString text = QObject::tr("The editor cannot work on %1:\n%2").arg(romPath, reason);
    if (!choices.lastRom.isEmpty())
        text += '\n' + QObject::tr("The last ROM image opened was %1.").arg(choices.lastRom);
    text += '\n' + QObject::tr("Open a ROM image to work on (Ctrl+O opens one anywhere), or put "
                               "yours at %1 and start the editor again.")
                       .arg(romPath);
    auto* box = new QMessageBox(QMessageBox::Warning, QObject::tr("Vornic Editor"), text,
                                QMessageBox::NoButton, window);
    box->setObjectName(QStringLiteral("romTroubleMessage"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* open = box->addButton(QObject::tr("Open ROM image…"), QMessageBox::AcceptRole);
    open->setObjectName(QStringLiteral("openRomImage"));
    // The choices run once the box is gone, so that a notice about the next ROM stands alone.
    QObject::connect(open, &QPushButton::clicked, box, [window, openDialog = choices.openDialog] {
        QMetaObject::invokeMethod(window, openDialog, Qt::QueuedConnection);
    });
    if (!choices.lastRom.isEmpty()) {
        QPushButton* last =
            box->addButton(QObject::tr("Open %1").arg(QFileInfo(choices.lastRom).fileName()),
                           QMessageBox::AcceptRole);
        last->setObjectName(QStringLiteral("openLastRom"));
        QObject::connect(last, &QPushButton::clicked, box,
                         [window, openLast = choices.openLastRom, rom = choices.lastRom] {
                             QMetaObject::invokeMethod(
                                 window, [openLast, rom] { openLast(rom); }, Qt::QueuedConnection);
                         });
    }
    QPushButton* close = box->addButton(QObject::tr("Close this notice"), QMessageBox::RejectRole);
    close->setObjectName(QStringLiteral("closeNotice"));
    box->setDefaultButton(open);
    showCommandsOf(*box);
    box->open();
}

} // namespace VornicEditor
