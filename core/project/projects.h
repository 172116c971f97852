// The open project: its canonical folder, the one long-lived connection to its index and a small cache of open
// media read handles. At most one project is open; a new one replaces it only once its own index has opened.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/platform/files.h"
#include "core/project/index/project_index.h"
#include "core/project/project_folder_error.h"

namespace durira {

inline constexpr const char* kNoProjectOpen = "no project is open";
inline constexpr size_t kMaxCachedHandles = 16;

// A cached read handle, shared so that a read under way keeps its descriptor open after the cache let go of it.
using SharedFd = std::shared_ptr<const platform::UniqueFd>;

// Read-only handles of project files by resolved absolute path. Unordered; emptied whole when a 17th is needed.
// Only regular files are opened, without waiting on a FIFO or device.
class HandleCache {
 public:
  // The cached handle of `path`, opened when missing; on failure the reason.
  Result<SharedFd> get_or_open(const std::filesystem::path& path);
  // Closes and drops the handle of `path`, if any.
  void forget(const std::filesystem::path& path);
  void clear() { handles_.clear(); }
  size_t size() const { return handles_.size(); }
  bool holds(const std::filesystem::path& path) const { return handles_.count(path) != 0; }

 private:
  std::map<std::filesystem::path, SharedFd> handles_;
};

struct OpenProject {
  std::filesystem::path root;
  struct {
    std::mutex lock;
    std::optional<ProjectIndex> connection;
  } index;
  struct {
    std::mutex lock;
    HandleCache cache;
  } handles;

  // Lets go of the fields in their order: the root, the index connection, then every cached handle.
  void release();
};

class Projects {
 public:
  // The open project while `lock` is held; index and handles are locked only inside it.
  struct Held {
    std::unique_lock<std::mutex> lock;
    OpenProject* project;
    OpenProject* operator->() const { return project; }
  };

  // Opens the index of `root`, then makes it the open project; on failure the open project stays as it was.
  ProjectStatus set_open_project(const std::filesystem::path& root);
  // A copy of the open project's root, or "no project is open".
  Result<std::filesystem::path> open_project_root();
  // The open project with the state locked, or "no project is open".
  Result<Held> hold();
  // Releases the open project, if any; answers whether there was one.
  bool close_open_project();

 private:
  std::mutex lock_;
  std::unique_ptr<OpenProject> open_;
};

}  // namespace durira
