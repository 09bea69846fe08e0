#pragma once

#include "shell.h"

#include <QStringList>
#include <QUrl>

namespace VornicTest
{

// Stands in for the desktop: remembers every request, and answers as the test says.
class RecordingShell final : public VornicEditor::Shell
{
public:
    QStringList documents;
    QList<QUrl> addresses;
    bool refuse = false;

    bool openDocument(const QString& absolutePath) override
    {
        documents << absolutePath;
        return !refuse;
    }
    bool openWebAddress(const QUrl& address) override
    {
        addresses << address;
        return !refuse;
    }
};

} // namespace VornicTest
