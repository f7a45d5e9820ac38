#include "heap_room.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace quillet {

namespace {

#ifdef __GLIBC__
// Each piece stays below glibc's smallest threshold for mapping a block apart from the heap
// (128 KiB), so that every piece is carved from the heap itself.
constexpr std::size_t pieceSize = 120 * 1024;
// Never more than this at once, whatever a caller asks for.
constexpr qint64 largestRoom = qint64(1) << 30;
// Linux 5.14 and later; older kernels refuse it and the pages are mapped on first touch as before.
constexpr int populateWrite = 23; // MADV_POPULATE_WRITE
#endif

} // namespace

HeapRoom::HeapRoom(qint64 bytes)
{
#ifdef __GLIBC__
    if (bytes <= 0)
        return;
    const auto count = std::size_t((std::min(bytes, largestRoom) + qint64(pieceSize) - 1) / qint64(pieceSize));
    std::vector<void*> pieces;
    pieces.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        void* piece = std::malloc(pieceSize);
        if (!piece)
            break;
        pieces.push_back(piece);
    }
    if (pieces.empty())
        return;
    // Pieces taken one after another from the top of the heap lie side by side: advised as one
    // span, with the allocator's headers between them, whose contents advice does not change.
    const auto [low, high] = std::minmax_element(pieces.begin(), pieces.end());
    const auto begin = reinterpret_cast<std::uintptr_t>(*low);
    const auto end = reinterpret_cast<std::uintptr_t>(*high) + pieceSize;
    if (end - begin <= pieces.size() * (pieceSize + 64)) {
        prepare(*low, end - begin);
    } else {
        for (void* piece : pieces)
            prepare(piece, pieceSize);
    }
    // The highest piece stays taken while the room lives: the others, freed, join into one free
    // block below it, which the allocator carves small blocks from and, not being the top of the
    // heap, does not give back to the system at once.
    fence_ = *high;
    for (void* piece : pieces) {
        if (piece != fence_)
            std::free(piece);
    }
#else
    Q_UNUSED(bytes);
#endif
}

HeapRoom::~HeapRoom()
{
    std::free(fence_);
    releaseFreeMemory();
}

void HeapRoom::prepare(void* block, std::size_t size)
{
#ifdef __GLIBC__
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(page - 1);
    if (end <= begin)
        return;
    void* const start = reinterpret_cast<void*>(begin);
    // Both are advice: a refusal leaves the memory as it was.
    madvise(start, end - begin, MADV_HUGEPAGE);
    madvise(start, end - begin, populateWrite);
#else
    Q_UNUSED(block);
    Q_UNUSED(size);
#endif
}

void HeapRoom::releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace quillet
