#include "rom/image_buffer.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace VornicEditor
{

void resizeImageBuffer(std::vector<std::uint8_t>& buffer, std::size_t size)
{
#ifdef __linux__
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size >= 2 * kHugePage && buffer.capacity() < size) {
        buffer.reserve(size);
        // The whole huge pages within it, before any of them is touched. Only advice: where the
        // system has none to give, the pages come as they would have.
        std::uint8_t* const data = buffer.data();
        const std::size_t skipped =
            (kHugePage - reinterpret_cast<std::uintptr_t>(data) % kHugePage) % kHugePage;
        if (skipped < size) {
            const std::size_t length = (size - skipped) / kHugePage * kHugePage;
            if (length > 0)
                ::madvise(data + skipped, length, MADV_HUGEPAGE);
        }
    }
#endif
    buffer.resize(size);
}

} // namespace VornicEditor
