#include "desktop/app/allocator.h"

#include <malloc.h>

namespace durira::app {

void keep_large_blocks_on_the_heap() {
  // One arena: a body allocated on an I/O thread and freed on a runtime thread goes back where the
  // next body is taken from, and two bodies alive at once never force a fresh heap mapping.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}  // namespace durira::app
