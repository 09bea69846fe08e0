// One change at a time: the writer holds an exclusive advisory lock on the ROM from before
// it looks at the journal until its last write, sync or rollback is done, so that two
// editors or commands never mix their bytes, nor put back bytes over each other's.
#pragma once

#include "rom/file_io.h"

namespace VornicEditor
{

// Another writer usually holds the lock for a few milliseconds; waiting this long covers a
// slow disk's syncs without leaving the user wondering.
inline constexpr int kLockWaitMilliseconds = 2000;

// Takes the lock on fd, trying again until waitMilliseconds have passed. 0 on success, else
// the errno: EAGAIN when another program held it all that time.
int lockWithin(FileIo& io, int fd, int waitMilliseconds);

} // namespace VornicEditor
