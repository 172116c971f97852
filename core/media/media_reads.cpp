/*
 * Serves byte ranges and sizes of project files by their project path, and discards files. Ranged
 * reads take a shared handle from the open project's cache under its lock and then read without
 * it. Discarding uses the same lock to drop the cached handle before the file is removed.
 */
#include "core/media/media_reads.h"

#include <algorithm>
#include <mutex>

#include "core/platform/files.h"
#include "core/project/index/media_files.h"
#include "core/project/project_paths.h"

namespace durira {
namespace {

std::string failed(std::string_view action, std::string_view path, std::string_view error) {
  return "could not " + std::string(action) + " " + std::string(path) + ": " + std::string(error);
}

}  // namespace

Status<> check_read_range(uint64_t start, uint64_t end) {
  // The order is tested first so that the subtraction cannot wrap. 0..33554432 is exactly 32 MiB
  // and passes; 0..33554433 and the empty range 5..5 are refused.
  if (start < end && end - start <= kMaxMediaRead) return ok();
  return fail(std::to_string(start) + ".." + std::to_string(end) + " is not a range the editor reads");
}

Result<std::string> media_read(Projects& projects, std::string_view path, uint64_t start, uint64_t end) {
  if (auto range = check_read_range(start, end); !range.ok()) return fail(std::move(range).error());
  // Declared outside the block so that the handle outlives both the project hold and the cache
  // lock.
  SharedFd handle;
  {
    ASSIGN_OR_RETURN(auto held, projects.hold());
    ASSIGN_OR_RETURN(auto resolved, resolve_project_path(held->root, path), as_text);
    std::lock_guard<std::mutex> cache_lock(held->handles.lock);
    auto found = held->handles.cache.get_or_open(resolved);
    if (!found.ok()) return fail(failed("open", path, found.error()));
    handle = std::move(found).value();
  }
  // Reads at a position share the descriptor safely; the shared handle keeps it open if the cache is emptied or
  // the project closed meanwhile. The size is asked at every read, so a file that grows is read to its new end.
  const int fd = handle->get();
  ASSIGN_OR_RETURN(auto size, platform::file_size(fd), as_text);
  // For a file of 1000 bytes, 900..2000 is cut to 900..1000 and gives 100 bytes, while 1000..2000
  // gives an empty answer, not an error.
  const uint64_t stop = std::min(end, size);
  if (stop <= start) return std::string();
  const size_t length = static_cast<size_t>(stop - start);
  auto bytes = platform::read_at(fd, start, length);
  if (!bytes.ok()) return fail(failed("read", path, bytes.error().text()));
  if (bytes->size() != length) return fail(failed("read", path, "the file is shorter than it was a moment ago"));
  return std::move(bytes).value();
}

Result<uint64_t> media_size(Projects& projects, std::string_view path) {
  ASSIGN_OR_RETURN(auto root, projects.open_project_root());
  ASSIGN_OR_RETURN(auto resolved, resolve_project_path(root, path), as_text);
  auto size = platform::file_size(resolved);
  if (!size.ok()) return fail(failed("read", path, size.error().text()));
  return *size;
}

Status<> media_discard(Projects& projects, std::string_view path) {
  ASSIGN_OR_RETURN(auto held, projects.hold());
  ASSIGN_OR_RETURN(auto resolved, resolve_project_path(held->root, path), as_text);
  {
    // The cache lock covers just the forgetting and is released before the removal; the project
    // stays held until the return, so both steps work on the same root.
    std::lock_guard<std::mutex> cache_lock(held->handles.lock);
    held->handles.cache.forget(resolved);
  }
  if (auto discarded = discard_media_file(held->root, path); !discarded.ok()) {
    return fail(discarded.error().text());
  }
  return ok();
}

}  // namespace durira
