/*
 * Keeps files on disk and rows in the project index in step when media is discarded or converted.
 * Files are changed first and rows last, because the rows hold the names of the derived copies: a
 * discard that stops halfway can be run again and still find them. The functions share no state
 * beyond the project folder and its database.
 */
#include "core/project/index/media_files.h"

#include "core/platform/files.h"
#include "core/project/index/project_index.h"
#include "core/project/project_files.h"

namespace durira {
namespace {

namespace fs = std::filesystem;

// Removes a derived copy named by an index row, when the row names a file of its own folder.
ProjectStatus remove_derived(const fs::path& root, const std::optional<std::string>& file, std::string_view folder) {
  // A conversion that is only wanted has no file yet, and a name outside the expected folder is
  // left alone. Both count as success, so the caller goes on to drop the row.
  if (!file || !file->starts_with(folder)) return Unit{};
  ASSIGN_OR_RETURN(auto resolved, resolve_project_path(root, *file));
  return remove_if_present(resolved);
}

}  // namespace

ProjectStatus discard_media_file(const fs::path& root, std::string_view media_path) {
  if (!media_path.starts_with("media/")) {
    return fail(ProjectFolderError::refused("only files in media/ can be discarded, not " + std::string(media_path)));
  }
  ASSIGN_OR_RETURN(auto file, resolve_project_path(root, media_path));
  // A missing file passes here, which lets a repeated discard reach the copies and rows an earlier
  // attempt left behind.
  if (auto removed = remove_if_present(file); !removed.ok()) return removed;

  ASSIGN_OR_RETURN(auto index, ProjectIndex::open(root));
  ASSIGN_OR_RETURN(auto proxy, index.proxy(media_path));
  if (proxy) {
    if (auto removed = remove_derived(root, (proxy)->file, ".durira/proxies/"); !removed.ok()) return removed;
  }
  ASSIGN_OR_RETURN(auto conversion, index.conversion(media_path));
  if (conversion) {
    if (auto removed = remove_derived(root, (conversion)->file, ".durira/converted/"); !removed.ok()) return removed;
  }
  // Comes last because after this nothing records where the proxy and the converted copy were.
  return index.forget_path(media_path);
}

ProjectStatus record_conversion(const fs::path& root, std::string_view media_path, const ConvertedPaths& copy) {
  // The move precedes the row, so a failed move records nothing. If the index fails afterwards,
  // the copy is already under its final name but the call still reports the failure.
  if (auto moved = platform::move_replacing(copy.staging, copy.path); !moved.ok()) {
    return fail(ProjectFolderError::io("move into place", copy.path, moved.error()));
  }
  ASSIGN_OR_RETURN(auto index, ProjectIndex::open(root));
  return index.put_conversion(media_path, copy.relative);
}

ProjectStatus want_conversion(const fs::path& root, std::string_view media_path) {
  if (!media_path.starts_with("media/")) {
    return fail(ProjectFolderError::refused("only files in media/ are converted, not " + std::string(media_path)));
  }
  // The path is checked before the index is opened, so a refused path leaves no row behind.
  if (auto checked = check_project_path(media_path); !checked.ok()) return fail(std::move(checked).error());
  ASSIGN_OR_RETURN(auto index, ProjectIndex::open(root));
  return index.want_conversion(media_path);
}

}  // namespace durira
