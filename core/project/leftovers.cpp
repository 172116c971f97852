#include "core/project/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "core/project/temporary_names.h"
#include "core/project/working_folders.h"

namespace durira {

namespace fs = std::filesystem;

namespace {

// The folders that hold temporary names; each is checked for links before it is listed.
constexpr const char* kSweptFolders[] = {".durira/incoming", ".durira/autosave", ".durira/proxies", ".durira/converted",
                                         ".durira"};

// Removes the temporaries of dead processes in `folder` whose names `ours` accepts (all when it is empty).
// A project's own folders are never listed through a link; a folder the user chose may be one.
void sweep_folder(const fs::path& folder, bool staged, const std::function<bool(std::string_view)>& ours = {}) {
  const int no_link = ours ? 0 : O_NOFOLLOW;
  platform::UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | no_link | O_CLOEXEC));
  if (!fd.valid()) return;
  DIR* listing = ::fdopendir(fd.get());
  if (listing == nullptr) return;
  fd.release();
  while (const dirent* entry = ::readdir(listing)) {
    auto owner = temporary_owner(entry->d_name, staged);
    if (!owner || (ours && !ours(entry->d_name)) || process_alive(*owner)) continue;
    struct stat info {};
    // Regular files only, removed by name relative to the listed folder.
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    (void)::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

// The extension of the file a part or temporary name stands for: "clip.MP4.4242-7.part" and
// ".clip.mp4.4242-7.tmp" both stand for a file with the extension "MP4" or "mp4"; any other name for none.
std::optional<std::string_view> staged_extension(std::string_view name) {
  if (name.ends_with(".part")) {
    name.remove_suffix(5);
  } else if (name.ends_with(".tmp") && name.starts_with(".")) {
    name.remove_suffix(4);
    name.remove_prefix(1);
  } else {
    return std::nullopt;
  }
  const size_t tag = name.rfind('.');
  if (tag == std::string_view::npos) return std::nullopt;
  name = name.substr(0, tag);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace

void sweep_leftovers_beside(const fs::path& target) {
  const std::string extension = target.extension().string();
  if (extension.size() < 2) return;
  const std::string_view wanted = std::string_view(extension).substr(1);
  sweep_folder(target.parent_path(), false, [wanted](std::string_view name) {
    auto staged = staged_extension(name);
    return staged && utf8::equal_ignoring_ascii_case(*staged, wanted);
  });
}

void sweep_leftovers(const fs::path& root) {
  sweep_folder(root, false);
  for (const char* relative : kSweptFolders) {
    auto folder = working_folder(root, relative, false);
    if (folder.ok()) sweep_folder(*folder, std::string_view(relative) == ".durira/incoming");
  }
}

}  // namespace durira
