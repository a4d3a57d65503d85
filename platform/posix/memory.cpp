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

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace plat
