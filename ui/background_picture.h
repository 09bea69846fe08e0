#pragma once

#include <QImage>

#include <future>

namespace VornicEditor
{

// The main window's 1920 x 1080 background. Decoding it is the slowest step of the start, so
// it runs on a thread of its own, once per process; main() sets it off before Qt connects to
// the display, which takes about as long, and the window waits for it only at its first resize.
std::shared_future<QImage> backgroundPicture();

} // namespace VornicEditor
