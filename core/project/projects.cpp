/*
 * Keeps at most one open project behind one mutex and replaces or drops it whole. Callers work on
 * it through the Held that hold() returns, which carries the mutex with it, so a thread must let
 * go of its Held before it calls another Projects method. The index and handle locks are taken
 * inside that mutex, one after the other.
 */
#include "core/project/projects.h"

#include "core/project/project_files.h"

namespace durira {

namespace fs = std::filesystem;

Result<SharedFd> HandleCache::get_or_open(const fs::path& path) {
  if (auto found = handles_.find(path); found != handles_.end()) return found->second;
  // Runs before the open, so a 17th path that then fails to open still leaves the cache empty.
  if (handles_.size() >= kMaxCachedHandles) handles_.clear();
  ASSIGN_OR_RETURN(auto opened, open_project_file(path));
  auto handle = std::make_shared<const platform::UniqueFd>(std::move(opened));
  handles_[path] = handle;
  return handle;
}

void HandleCache::forget(const fs::path& path) { handles_.erase(path); }

void OpenProject::release() {
  root.clear();
  {
    std::lock_guard<std::mutex> held(index.lock);
    index.connection.reset();
  }
  std::lock_guard<std::mutex> held(handles.lock);
  handles.cache.clear();
}

ProjectStatus Projects::set_open_project(const fs::path& root) {
  ASSIGN_OR_RETURN(auto index, ProjectIndex::open(root));
  auto next = std::make_unique<OpenProject>();
  next->root = root;
  next->index.connection.emplace(std::move(index));
  std::lock_guard<std::mutex> held(lock_);
  if (open_) open_->release();
  open_ = std::move(next);
  return Unit{};
}

Result<fs::path> Projects::open_project_root() {
  std::lock_guard<std::mutex> held(lock_);
  if (!open_) return fail(kNoProjectOpen);
  return open_->root;
}

Result<Projects::Held> Projects::hold() {
  std::unique_lock<std::mutex> held(lock_);
  if (!open_) return fail(kNoProjectOpen);
  // The raw pointer stays valid as long as the lock moves with it: replacing or closing the
  // project needs the same mutex.
  OpenProject* project = open_.get();
  return Held{std::move(held), project};
}

bool Projects::close_open_project() {
  std::lock_guard<std::mutex> held(lock_);
  if (!open_) return false;
  open_->release();
  open_.reset();
  return true;
}

}  // namespace durira
