// The desktop's "open this" service: documents go to the program the desktop associates with
// their type, web addresses to the default browser. The windows reach the desktop only
// through a Shell, so tests can put a recorder in its place.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace VornicEditor
{

class Shell
{
public:
    // Called on the GUI thread when the desktop could not open what it was handed, with the
    // reason in one sentence for the user; never called when it could.
    using Failed = std::function<void(const QString& reason)>;

    virtual ~Shell() = default;
    // Each returns at once, without waiting for the program that opens the target. A failure
    // is told through failed: at once, or later, when the desktop's opener gives up.
    virtual void openDocument(const QString& absolutePath, Failed failed) = 0;
    virtual void openWebAddress(const QUrl& address, Failed failed) = 0;
};

// The real desktop: xdg-open, watched for its exit status, on the free Unix desktops, and
// QDesktopServices elsewhere.
Shell& desktopShell();

} // namespace VornicEditor
