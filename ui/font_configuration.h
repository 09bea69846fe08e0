#pragma once

#include <thread>

namespace VornicEditor
{

// Loads the system's font configuration (every configuration file and font cache) on a thread
// of its own while Qt starts, instead of when the window first measures a text: on the free
// Unix desktops that load is the largest single cost before the window's first frame, and
// nothing of Qt's start needs it. Where Qt does not take its fonts from fontconfig it does
// nothing. The thread touches no Qt: Qt's main thread stays the one that makes the
// QApplication.
class FontConfigurationLoad final
{
public:
    FontConfigurationLoad();
    ~FontConfigurationLoad();
    FontConfigurationLoad(const FontConfigurationLoad&) = delete;
    FontConfigurationLoad& operator=(const FontConfigurationLoad&) = delete;

    // Waits for the load; call it before the first widget, so that Qt's own lookup finds the
    // configuration ready rather than loading a second one beside it.
    void wait();

private:
    std::thread loading_;
};

} // namespace VornicEditor
