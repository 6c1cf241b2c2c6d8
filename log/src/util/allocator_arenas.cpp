#include "log/util/allocator_arenas.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace logview {

void share_allocator_arenas() noexcept {
#if defined(__GLIBC__)
    // Four keep a parse on all cores as fast as an arena per thread does (bench/log_bench).
    mallopt(M_ARENA_MAX, 4);
#endif
}

void return_free_memory() noexcept {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace logview
