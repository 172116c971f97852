// The map of files being streamed in from the page (made media, proxies): ids from 1, positional writes under
// the map's lock, and removal for finishing or discarding. Each entry keeps the project root it began in.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/project/part_file.h"

namespace durira {

// `Entry` has a `PartFile file` member.
template <class Entry>
class StreamedWrites {
 public:
  // A new id: the first of the run is 1. Taken outside the lock, only once a begin has succeeded.
  uint32_t next_id() { return next_.fetch_add(1) + 1; }

  void insert(uint32_t id, Entry entry) {
    std::lock_guard<std::mutex> held(lock_);
    writes_.insert_or_assign(id, std::move(entry));
  }

  // Writes at a position while the map is locked, so all writes of the map are serialised. `missing` is the
  // answer for an id without an entry.
  Status<> write_at(uint32_t id, uint64_t position, std::string_view bytes, std::string_view missing) {
    std::lock_guard<std::mutex> held(lock_);
    auto found = writes_.find(id);
    if (found == writes_.end()) return fail(std::string(missing));
    if (auto written = found->second.file.write_at(position, bytes); !written.ok()) {
      return fail(written.error().text());
    }
    return ok();
  }

  // Removes the entry for finishing, which happens outside the lock.
  std::optional<Entry> take(uint32_t id) {
    std::lock_guard<std::mutex> held(lock_);
    auto found = writes_.find(id);
    if (found == writes_.end()) return std::nullopt;
    Entry entry = std::move(found->second);
    writes_.erase(found);
    return entry;
  }

  // Removes the entry and deletes its staged file while the lock is held; an unknown id is no error.
  Status<> discard(uint32_t id) {
    std::lock_guard<std::mutex> held(lock_);
    auto found = writes_.find(id);
    if (found == writes_.end()) return ok();
    Entry entry = std::move(found->second);
    writes_.erase(found);
    if (auto abandoned = entry.file.abandon(); !abandoned.ok()) return fail(abandoned.error().text());
    return ok();
  }

  size_t size() {
    std::lock_guard<std::mutex> held(lock_);
    return writes_.size();
  }

 private:
  std::mutex lock_;
  std::map<uint32_t, Entry> writes_;
  std::atomic<uint32_t> next_{0};
};

}  // namespace durira
