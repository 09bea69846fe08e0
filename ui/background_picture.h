#pragma once

#include <QImage>

#include <future>

namespace VornicEditor
{

// The main window's 1920 x 1080 background. Decoding it is the slowest step of the start, so
// it runs on a thread of its own, once per process; main() sets it off as soon as the
// QApplication exists (never before: Qt would take the worker for its main thread), it decodes
// while the window builds its controls, and the window waits for it only at its first resize.
std::shared_future<QImage> backgroundPicture();

} // namespace VornicEditor
