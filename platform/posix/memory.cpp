// The heap's arenas and trimming, on the GNU C library; elsewhere nothing.
#include <platform/memory.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plat {

void ShareOneHeap() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void KeepFreedMemory() {
#if defined(__GLIBC__)
    // The limits the library's own adaptive thresholds reach at most; set
    // from the start, so no frame runs under the small initial ones.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace plat
