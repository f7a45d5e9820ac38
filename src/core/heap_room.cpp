#include "heap_room.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace quillet {

namespace {

#ifdef __GLIBC__
// glibc's own defaults, put back when the room ends.
constexpr int defaultMmapMax = 65536;
constexpr int defaultTrimThreshold = 128 * 1024;
// Never more than this at once, whatever a caller asks for.
constexpr qint64 largestRoom = qint64(1) << 30;
// Linux 5.14 and later; older kernels refuse it and the pages are mapped on first touch as before.
constexpr int populateWrite = 23; // MADV_POPULATE_WRITE

void prepare(void* block, std::size_t size)
{
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(page - 1);
    if (end <= begin)
        return;
    void* const start = reinterpret_cast<void*>(begin);
    // Both are advice: a refusal leaves the memory as it was.
    madvise(start, end - begin, MADV_HUGEPAGE);
    madvise(start, end - begin, populateWrite);
}
#endif

} // namespace

HeapRoom::HeapRoom(qint64 bytes)
{
#ifdef __GLIBC__
    if (bytes <= 0)
        return;
    // The block must come from the heap, and stay there once freed, so that the allocations that
    // follow are carved out of it; large blocks (a file's bytes) come from the heap meanwhile too.
    mallopt(M_TRIM_THRESHOLD, INT32_MAX);
    mallopt(M_MMAP_MAX, 0);
    const auto size = std::size_t(std::min(bytes, largestRoom));
    if (void* block = std::malloc(size)) {
        prepare(block, size);
        std::free(block);
    }
#else
    Q_UNUSED(bytes);
#endif
}

HeapRoom::~HeapRoom()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_MAX, defaultMmapMax);
    mallopt(M_TRIM_THRESHOLD, defaultTrimThreshold);
#endif
    releaseFreeMemory();
}

void HeapRoom::releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace quillet
