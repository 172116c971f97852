/*
 * Tunes glibc malloc for the whole process through three mallopt settings.
 */
#include "desktop/app/allocator.h"

#include <malloc.h>

namespace durira::app {

void keep_large_blocks_on_the_heap() {
  mallopt(M_MMAP_MAX, 0);
  // 256 << 20 is 256 MiB.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_ARENA_MAX, 2);
}

}  // namespace durira::app
