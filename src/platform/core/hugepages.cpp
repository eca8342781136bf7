/*
 * Rounds a buffer inward to whole 2 MiB blocks and asks Linux to back those blocks with huge
 * pages; elsewhere it does nothing.
 */
#include "platform/core/hugepages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace platform {

void preferHugePages(const void* data, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t block = 2u << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Start rounds up and end rounds down. For example, begin 0x1000 with 5 MiB gives first
    // 0x200000 and end 0x400000, so one block is advised.
    const std::uintptr_t first = (begin + block - 1) & ~(block - 1);
    const std::uintptr_t end = (begin + bytes) & ~(block - 1);
    // A buffer holding no whole aligned block is left alone.
    if (end > first) {
        // Only advice: a refusal leaves ordinary pages.
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace platform
