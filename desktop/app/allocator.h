// The editor's heap policy for the many large, short-lived buffers of IPC bodies (up to 32 MiB).
#pragma once

namespace durira::app {

// Large blocks come from the heap and freed memory is kept for reuse, instead of a fresh mapping
// per block: faulting in a new 32 MiB mapping on every call costs more than moving its bytes.
void keep_large_blocks_on_the_heap();

}  // namespace durira::app
