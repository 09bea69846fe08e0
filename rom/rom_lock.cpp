/*
 * Polls the lock every 5 milliseconds instead of blocking in the system; one attempt is made even
 * with a wait of zero, and an errno other than EAGAIN ends the wait at once.
 */
#include "rom/rom_lock.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace VornicEditor
{

int lockWithin(FileIo& io, int fd, int waitMilliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        if (io.tryLock(fd) == 0)
            return 0;
        if (errno != EAGAIN || Clock::now() >= deadline)
            return errno;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace VornicEditor
