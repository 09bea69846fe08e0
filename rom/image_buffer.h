// Memory for a whole ROM image: the ROM read whole, a BPS or UPS patch's result. Its pages are
// new to the process, and the system faults each in and zeroes it on first touch: in pages of
// 4 KiB, a 64 MiB image takes 16,384 faults, a large part of a change's time. Where the system
// gives huge pages to memory that asks for them (Linux's transparent huge pages), the buffer
// asks first, so that most of it comes 2 MiB at a time; elsewhere it is an ordinary resize.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VornicEditor
{

// buffer.resize(size), its new bytes zero, with huge pages asked for when it is large. Throws
// std::bad_alloc as resize does.
void resizeImageBuffer(std::vector<std::uint8_t>& buffer, std::size_t size);

// The same asked for the bytes at data, which nothing has touched yet, when they are large (a
// list of a million writes or records): only advice, for the whole huge pages within them.
void askForHugePages(void* data, std::size_t bytes);

} // namespace VornicEditor
