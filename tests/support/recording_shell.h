#pragma once

#include "ui/shell.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace VornicTest
{

// Stands in for the desktop: remembers every request, and answers as the test says: at once
// (refuse), or later, as the desktop's opener does when it gives up (failPending).
class RecordingShell final : public VornicEditor::Shell
{
public:
    QStringList documents;
    QList<QUrl> addresses;
    bool refuse = false;
    QList<Failed> pending; // the requests not answered yet

    void openDocument(const QString& absolutePath, Failed failed) override
    {
        documents << absolutePath;
        answer(std::move(failed));
    }
    void openWebAddress(const QUrl& address, Failed failed) override
    {
        addresses << address;
        answer(std::move(failed));
    }

    // The opener of every pending request fails now, with this reason.
    void failPending(const QString& reason)
    {
        const QList<Failed> answering = std::exchange(pending, {});
        for (const Failed& failed : answering)
            failed(reason);
    }

private:
    void answer(Failed failed)
    {
        if (refuse)
            failed(QStringLiteral("The desktop refused it."));
        else
            pending << std::move(failed);
    }
};

} // namespace VornicTest
