#include "core/media/proxy_writes.h"

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>

#include "core/platform/files.h"
#include "core/project/project_paths.h"
#include "core/project/temporary_names.h"

namespace durira {
namespace {

namespace fs = std::filesystem;

// A second name for the proxy already at `target`, so a new proxy that is refused after it replaced the file
// can give the old one back. None when there is no earlier proxy (or no second name could be made, in which case
// a refusal loses the earlier file, as it would without this).
class EarlierProxy {
 public:
  explicit EarlierProxy(const fs::path& target) : target_(target) {
    fs::path keep = target;
    keep += "." + temporary_tag() + ".previous";
    if (::link(target.c_str(), keep.c_str()) == 0) kept_ = std::move(keep);
  }
  EarlierProxy(const EarlierProxy&) = delete;
  EarlierProxy& operator=(const EarlierProxy&) = delete;
  ~EarlierProxy() {
    if (kept_) (void)platform::remove_file_if_present(*kept_);
  }

  // Puts the earlier proxy back at its name.
  void restore() {
    if (!kept_) return;
    if (platform::move_replacing(*kept_, target_).ok()) {
      kept_.reset();
      restored_ = true;
    }
  }
  bool restored() const { return restored_; }

 private:
  fs::path target_;
  std::optional<fs::path> kept_;
  bool restored_ = false;
};

}  // namespace

namespace {

// Runs `change` on the open project's index when that project is still the one of `root`: true when it ran,
// false when another project is open.
Result<bool> change_open_project_index(Projects& projects, const fs::path& root,
                                       const std::function<ProjectStatus(ProjectIndex&)>& change) {
  ASSIGN_OR_RETURN(auto held, projects.hold());
  if (held->root != root) return false;
  std::lock_guard<std::mutex> index_lock(held->index.lock);
  if (!held->index.connection) return fail(std::string(kNoProjectOpen));
  if (auto changed = change(*held->index.connection); !changed.ok()) return fail(changed.error().text());
  return true;
}

}  // namespace

Result<bool> put_open_project_proxy(Projects& projects, const fs::path& root, std::string_view path,
                                    std::string_view proxy_file, uint32_t width, uint32_t height) {
  return change_open_project_index(
      projects, root, [&](ProjectIndex& index) { return index.put_proxy(path, proxy_file, width, height); });
}

Result<std::vector<ProxyRow>> media_proxies(Projects& projects) {
  ASSIGN_OR_RETURN(auto held, projects.hold());
  std::lock_guard<std::mutex> index_lock(held->index.lock);
  if (!held->index.connection) return fail(std::string(kNoProjectOpen));
  ASSIGN_OR_RETURN(auto rows, held->index.connection->proxies(), as_text);
  return std::move(rows);
}

Result<uint32_t> ProxyWrites::begin(Projects& projects, std::string_view path) {
  ASSIGN_OR_RETURN(auto root, projects.open_project_root());
  ASSIGN_OR_RETURN(auto target, proxy_path(root, path), as_text);
  ASSIGN_OR_RETURN(auto file, PartFile::create(target.path), as_text);
  const uint32_t id = writes_.next_id();
  writes_.insert(id, ProxyWrite{root, std::move(file), std::string(path), target.relative});
  return id;
}

Status<> ProxyWrites::write(uint32_t id, uint64_t position, std::string_view bytes) {
  return writes_.write_at(id, position, bytes, kNoSuchProxy);
}

Result<ProxyRow> ProxyWrites::finish(Projects& projects, uint32_t id, uint32_t width, uint32_t height) {
  auto entry = writes_.take(id);
  if (!entry) return fail(std::string(kNoSuchProxy));
  auto root = projects.open_project_root();
  if (!root.ok() || *root != entry->root) {
    (void)entry->file.abandon();
    return fail(std::string(kProxyProjectClosed));
  }
  // A proxy of a file that is gone would stand in for nothing (the open read handle kept it readable).
  std::error_code missing;
  if (auto source = resolve_project_path(entry->root, entry->path); !source.ok() || !fs::exists(*source, missing)) {
    (void)entry->file.abandon();
    return fail(std::string(kProxySourceGone));
  }
  // The row goes before the file changes and comes back after it, so that after a crash at any point the row,
  // if there is one, describes the file at the proxy's name.
  std::optional<ProxyRow> earlier_row;
  auto forgotten = change_open_project_index(projects, entry->root, [&](ProjectIndex& index) -> ProjectStatus {
    ASSIGN_OR_RETURN(auto row, index.proxy(entry->path));
    earlier_row = std::move(row);
    return index.forget_proxy(entry->path);
  });
  if (!forgotten.ok() || !*forgotten) {
    (void)entry->file.abandon();
    if (!forgotten.ok()) return fail(std::move(forgotten).error());
    return fail(std::string(kProxyProjectClosed));
  }
  EarlierProxy earlier(entry->file.target());
  if (auto finished = entry->file.finish(); !finished.ok()) return fail(finished.error().text());
  auto recorded = put_open_project_proxy(projects, entry->root, entry->path, entry->proxy_file, width, height);
  if (!recorded.ok() || !*recorded) {
    (void)entry->file.abandon();
    earlier.restore();
    // The earlier file is back; so is its row, through a connection of its own, as the project may be closed.
    if (earlier_row && earlier.restored()) {
      if (auto index = ProjectIndex::open(entry->root); index.ok()) {
        (void)index->put_proxy(earlier_row->path, earlier_row->file, earlier_row->width, earlier_row->height);
      }
    }
    if (!recorded.ok()) return fail(std::move(recorded).error());
    return fail(std::string(kProxyProjectClosed));
  }
  return ProxyRow{entry->path, entry->proxy_file, width, height};
}

Status<> ProxyWrites::discard(uint32_t id) { return writes_.discard(id); }

}  // namespace durira
