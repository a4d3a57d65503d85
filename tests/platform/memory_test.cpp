#include <gtest/gtest.h>
#include <platform/memory.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VH_HEAP_REPLACED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VH_HEAP_REPLACED 1
#endif

// A frame's working memory, freed at its end and taken again by the next
// frame, stays in the heap; asked to, the heap still hands it back.
TEST(PlatformMemory, FreedFrameBlocksStayInTheHeapUntilReleased) {
#if !defined(__GLIBC__) || defined(VH_HEAP_REPLACED)
    GTEST_SKIP() << "the heap's limits are the GNU C library's";
#else
    plat::KeepFreedMemory();
    auto frame = [] {
        std::vector<void*> blocks;
        for (int i = 0; i < 16; ++i) {
            blocks.push_back(std::malloc(64 * 1024));
            std::memset(blocks.back(), i, 64 * 1024);
        }
        const size_t held = mallinfo2().arena;
        for (void* b : blocks) std::free(b);
        return held;
    };
    const size_t held = frame();
    EXPECT_EQ(mallinfo2().arena, held) << "freeing a frame's blocks shrank the heap";
    EXPECT_EQ(frame(), held) << "the next frame grew the heap again";
    plat::ReleaseFreeMemory();
    EXPECT_LT(mallinfo2().arena + 512 * 1024, held);
#endif
}

}  // namespace
