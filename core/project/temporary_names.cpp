#include "core/project/temporary_names.h"

#include <unistd.h>

#include <atomic>

namespace durira {

uint64_t next_temporary_number() {
  static std::atomic<uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

uint64_t temporary_name_process_id() { return static_cast<uint64_t>(::getpid()); }

std::string temporary_tag() {
  return std::to_string(temporary_name_process_id()) + "-" + std::to_string(next_temporary_number());
}

}  // namespace durira
