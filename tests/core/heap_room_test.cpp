#include "core/heap_room.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Filled so that the compiler can neither drop the block nor its filling.
char* filledBlock(qint64 size, int value)
{
    auto* block = static_cast<char*>(std::malloc(size_t(size)));
    std::memset(block, value, size_t(size));
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

} // namespace

// A room serves the allocations made in it, and neither it nor what was freed in it stays
// resident once it ends; large blocks freed after it go back to the system again.
TEST(HeapRoomTest, MemoryGoesBackWhenTheRoomEnds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in its own quarantine";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in its own quarantine";
#endif
#endif
    constexpr qint64 mib = 1024 * 1024;
    // In a child process, so that nothing else of the test program moves its resident memory.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const qint64 before = residentBytes();
        char* kept = nullptr;
        {
            const HeapRoom room(128 * mib);
            std::vector<char*> blocks;
            for (int i = 0; i < 64 * 1024; ++i) {
                blocks.push_back(static_cast<char*>(std::malloc(512)));
                std::memset(blocks.back(), i & 0x7f, 512);
            }
            // One large block, as a file's bytes are.
            char* large = filledBlock(16 * mib, 1);
            for (int i = 0; i < int(blocks.size()); ++i) {
                if (blocks[size_t(i)][511] != char(i & 0x7f))
                    _exit(1);
            }
            // What the load made lives on, the rest is freed: the last block made stays.
            kept = blocks.back();
            blocks.pop_back();
            for (char* block : blocks)
                std::free(block);
            std::free(large);
        }
        if (residentBytes() > before + 16 * mib)
            _exit(2);
        std::free(filledBlock(64 * mib, 1));
        const bool keptWhole = kept[0] == char((64 * 1024 - 1) & 0x7f);
        _exit(residentBytes() > before + 16 * mib ? 3 : keptWhole ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: an allocation lost its contents, 2: the room stayed resident, "
                                         "3: a large block stayed resident after the room";
}
