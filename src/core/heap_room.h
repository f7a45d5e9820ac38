#pragma once

#include <QtGlobal>

namespace quillet {

// Room on the heap for a burst of allocations, such as loading a large file, made ready in one
// step. Fresh memory is otherwise mapped one 4 KiB page at a time, on its first touch, and on
// some machines (virtual ones above all) those page faults cost several times the parse itself.
// While a HeapRoom lives, `bytes` of the heap are already mapped (in huge pages where the system
// offers them) and large blocks come from the heap too; when it ends, whatever is free is given
// back to the system. A no-op where the C library is not glibc.
class HeapRoom {
public:
    explicit HeapRoom(qint64 bytes);
    ~HeapRoom();

    HeapRoom(const HeapRoom&) = delete;
    HeapRoom& operator=(const HeapRoom&) = delete;

    // Whatever the heap holds free, given back to the system now.
    static void releaseFreeMemory();
};

} // namespace quillet
