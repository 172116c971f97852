#include "core/project/temporary_names.h"

#include <unistd.h>

#include <atomic>

namespace durira {

uint64_t next_temporary_number() {
  static std::atomic<uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

std::string temporary_tag() { return std::to_string(::getpid()) + "-" + std::to_string(next_temporary_number()); }

}  // namespace durira
