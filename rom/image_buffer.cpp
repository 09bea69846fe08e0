#include "rom/image_buffer.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace VornicEditor
{

void askForHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
#ifdef __linux__
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (bytes < 2 * kHugePage)
        return;
    // The whole huge pages within it, before any of them is touched. Only advice: where the
    // system has none to give, the pages come as they would have.
    auto* const start = static_cast<std::uint8_t*>(data);
    const std::size_t skipped =
        (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
    if (skipped < bytes) {
        const std::size_t length = (bytes - skipped) / kHugePage * kHugePage;
        if (length > 0)
            ::madvise(start + skipped, length, MADV_HUGEPAGE);
    }
#endif
}

void resizeImageBuffer(std::vector<std::uint8_t>& buffer, std::size_t size)
{
    if (buffer.capacity() < size) {
        buffer.reserve(size);
        askForHugePages(buffer.data(), size);
    }
    buffer.resize(size);
}

} // namespace VornicEditor
