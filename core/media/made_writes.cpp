/*
 * Carries a file made in the page from a name check through staging to its kept place in the
 * project. begin hands out an id; write, finish and discard use it to find the entry in the shared
 * writes_ table, and the entry remembers the project root it began under. finish takes the entry
 * out first, so the id is spent whether or not the file ends up kept.
 */
#include "core/media/made_writes.h"

#include <algorithm>

#include "core/platform/files.h"

namespace durira {

namespace fs = std::filesystem;

Status<> check_made_name(std::string_view name) {
  const std::string refused = std::string(name) + " is not a video, sound or picture Durira keeps";
  // The part after the last slash alone counts, so a dot in a folder name is no extension:
  // "a.b/clip" is refused, and so is ".mp4", whose only dot comes first.
  std::string_view file = name;
  if (size_t slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return fail(refused);
  std::string extension(file.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (std::find(kMediaExtensions.begin(), kMediaExtensions.end(), extension) == kMediaExtensions.end()) {
    return fail(refused);
  }
  return ok();
}

Result<uint32_t> MadeWrites::begin(Projects& projects, std::string_view name) {
  if (auto checked = check_made_name(name); !checked.ok()) return fail(std::move(checked).error());
  ASSIGN_OR_RETURN(auto root, projects.open_project_root());
  ASSIGN_OR_RETURN(auto target, incoming_path(root, name), as_text);
  ASSIGN_OR_RETURN(auto file, PartFile::create(target), as_text);
  const uint32_t id = writes_.next_id();
  writes_.insert(id, MadeWrite{root, std::move(file), std::string(name)});
  return id;
}

Status<> MadeWrites::write(uint32_t id, uint64_t position, std::string_view bytes) {
  return writes_.write_at(id, position, bytes, kNoSuchMadeFile);
}

Result<ImportedFile> MadeWrites::finish(Projects& projects, uint32_t id) {
  auto entry = writes_.take(id);
  if (!entry) return fail(std::string(kNoSuchMadeFile));
  // From here on, dropping the entry deletes the staged file.
  ASSIGN_OR_RETURN(auto root, projects.open_project_root());
  // Another project may have been opened since begin, and the staged file lies under the old root.
  if (root != entry->root) {
    (void)entry->file.abandon();
    return fail(std::string(kMadeProjectClosed));
  }
  if (auto finished = entry->file.finish(); !finished.ok()) return fail(finished.error().text());
  const fs::path target = entry->file.target();
  auto placed = keep_incoming(entry->root, target, entry->name);
  // The file already has its target name by now, so a refused keep has to remove it there by name.
  if (!placed.ok()) {
    (void)platform::remove_file_if_present(target);
    return fail(placed.error().text());
  }
  ImportedFile kept;
  kept.original_name = entry->name;
  kept.path = placed->path;
  kept.bytes = placed->bytes;
  kept.already_present = placed->already_present;
  return kept;
}

Status<> MadeWrites::discard(uint32_t id) { return writes_.discard(id); }

}  // namespace durira
