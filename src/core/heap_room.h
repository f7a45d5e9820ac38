#pragma once

#include <QtGlobal>

#include <cstddef>

namespace quillet {

// Room on the heap for a burst of small allocations, such as the sayings made while loading a
// large file, made ready in one step. Fresh memory is otherwise mapped one 4 KiB page at a time,
// on its first touch, and on some machines (virtual ones above all) those page faults cost
// several times the parse itself. While a HeapRoom lives, about `bytes` of free heap are already
// mapped (in huge pages where the system offers them); when it ends, whatever is free is given
// back to the system. The allocator's own settings are left as they are. A no-op where the C
// library is not glibc.
class HeapRoom {
public:
    explicit HeapRoom(qint64 bytes);
    ~HeapRoom();

    HeapRoom(const HeapRoom&) = delete;
    HeapRoom& operator=(const HeapRoom&) = delete;

    // Maps the pages of a block of our own now, in huge pages where the system offers them:
    // for a large buffer about to be filled at once. Its contents are left as they are.
    static void prepare(void* block, std::size_t size);
    // Whatever the heap holds free, given back to the system now.
    static void releaseFreeMemory();

private:
    void* fence_ = nullptr; // keeps the room apart from the top of the heap, which is trimmed
};

} // namespace quillet
