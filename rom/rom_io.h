// The handful of system calls the ROM writer makes, behind one small interface. The writer
// only ever talks to a RomIo; the program uses the system's, and tests put one in its place
// that fails a chosen call, so that every failure path runs on any machine and as any user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace VornicEditor
{

struct RomFileStatus {
    bool regularFile = false;
    std::int64_t size = 0;
};

// Each call returns -1 and sets errno on failure, as the system calls behind it do.
class RomIo
{
public:
    virtual ~RomIo() = default;
    // Opens an existing file for reading and writing: never creates or truncates it.
    virtual int openExisting(const std::string& path) = 0;
    // Opens an existing file for reading only: never creates, truncates or writes it.
    virtual int openForReading(const std::string& path) = 0;
    virtual int status(int fd, RomFileStatus& out) = 0;
    virtual std::int64_t readAt(int fd, void* buffer, std::size_t count, std::int64_t offset) = 0;
    virtual std::int64_t writeAt(int fd, const void* bytes, std::size_t count,
                                 std::int64_t offset) = 0;
    // Flushes the file's data to the disk.
    virtual int sync(int fd) = 0;
    virtual int close(int fd) = 0;
};

// The operating system's file calls.
RomIo& systemRomIo();

// The system's text for an errno value, such as "No such file or directory".
std::string systemErrorText(int errorNumber);

} // namespace VornicEditor
