// The desktop's "open this" service: documents go to the program the desktop associates with
// their type, web addresses to the default browser. The windows reach the desktop only
// through a Shell, so tests can put a recorder in its place.
#pragma once

#include <QString>
#include <QUrl>

namespace VornicEditor
{

class Shell
{
public:
    virtual ~Shell() = default;
    // Each returns false when the desktop would not open it.
    virtual bool openDocument(const QString& absolutePath) = 0;
    virtual bool openWebAddress(const QUrl& address) = 0;
};

// The real desktop, through QDesktopServices.
Shell& desktopShell();

} // namespace VornicEditor
