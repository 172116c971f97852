#include "core/project/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "core/platform/files.h"
#include "core/project/temporary_names.h"
#include "core/project/working_folders.h"

namespace durira {

namespace fs = std::filesystem;

namespace {

// The folders that hold temporary names; each is checked for links before it is listed.
constexpr const char* kSweptFolders[] = {".durira/incoming", ".durira/autosave", ".durira/proxies", ".durira/converted",
                                         ".durira"};

void sweep_folder(const fs::path& folder, bool staged) {
  platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return;
  DIR* listing = ::fdopendir(fd.get());
  if (listing == nullptr) return;
  fd.release();
  while (const dirent* entry = ::readdir(listing)) {
    auto owner = temporary_owner(entry->d_name, staged);
    if (!owner || process_alive(*owner)) continue;
    struct stat info {};
    // Regular files only, removed by name relative to the listed folder.
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    (void)::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

}  // namespace

void sweep_leftovers(const fs::path& root) {
  sweep_folder(root, false);
  for (const char* relative : kSweptFolders) {
    auto folder = working_folder(root, relative, false);
    if (folder.ok()) sweep_folder(*folder, std::string_view(relative) == ".durira/incoming");
  }
}

}  // namespace durira
