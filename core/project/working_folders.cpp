/*
 * Walks a path below the project root one step at a time with lstat, which reports a link itself
 * instead of what it points to. project_file has working_folder check the folders above a file,
 * then examines the last step itself. The root is taken as given and is not examined.
 */
#include "core/project/working_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "core/platform/files.h"

namespace durira {

namespace fs = std::filesystem;

ProjectFolderError link_refusal(std::string_view entry, std::string_view place) {
  return ProjectFolderError::refused(std::string(entry) + " in " + std::string(place) +
                                     " is a link to somewhere else, which Durira will not write through");
}

ProjectResult<fs::path> working_folder(const fs::path& root, std::string_view relative, bool create,
                                       std::string_view place) {
  fs::path folder = root;
  std::string entry;
  for (const fs::path& step : fs::path(relative)) {
    folder /= step;
    // The path so far, relative to the root, for the refusal: ".durira", then ".durira/proxies".
    entry += (entry.empty() ? "" : "/") + step.string();
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
      if (errno != ENOENT) return fail(ProjectFolderError::io("find", folder, platform::OsError{errno}));
      // Nothing can exist below a missing step, so the whole path is returned without looking
      // further.
      if (!create) return root / fs::path(relative);
      // mkdir never follows a link at its name; a link planted meanwhile fails it with EEXIST and is seen below.
      if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        return fail(ProjectFolderError::io("create", folder, platform::OsError{errno}));
      }
      // Looks again whether mkdir made the folder or found something there, so both go through the
      // same checks below.
      if (::lstat(folder.c_str(), &info) != 0) {
        return fail(ProjectFolderError::io("create", folder, platform::OsError{errno}));
      }
    }
    if (S_ISLNK(info.st_mode)) return fail(link_refusal(entry, place));
    if (!S_ISDIR(info.st_mode)) return fail(ProjectFolderError::io("create", folder, platform::OsError{ENOTDIR}));
  }
  return folder;
}

ProjectResult<fs::path> project_file(const fs::path& root, std::string_view relative, std::string_view place) {
  const fs::path file = root / fs::path(relative);
  const fs::path parent = fs::path(relative).parent_path();
  if (!parent.empty()) {
    // Called without create, so a missing folder passes here and the lstat below then reports
    // ENOENT.
    RETURN_IF_ERROR(working_folder(root, parent.string(), false, place));
  }
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    // A missing file is a good answer: the caller gets the path and may create it.
    if (errno == ENOENT) return file;
    return fail(ProjectFolderError::io("find", file, platform::OsError{errno}));
  }
  if (S_ISLNK(info.st_mode)) return fail(link_refusal(relative, place));
  if (!S_ISREG(info.st_mode)) {
    return fail(ProjectFolderError::refused(std::string(relative) + " in " + std::string(place) + " is not a file"));
  }
  return file;
}

}  // namespace durira
