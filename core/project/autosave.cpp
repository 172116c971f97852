/*
 * Keeps unsaved work in two files under .durira/autosave: a full snapshot and a tail of lines
 * added after it. autosave_append adds a line to the tail, and autosave_snapshot replaces the
 * snapshot and then drops the tail it makes obsolete. autosave_read gives both back, and
 * autosave_discard removes both. Nothing is held in memory between calls, so the order of the
 * steps on disk is what keeps the pair consistent.
 */
#include "core/project/autosave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "core/project/project_files.h"
#include "core/project/working_folders.h"

namespace durira {

namespace fs = std::filesystem;

namespace {

enum class Entry { Missing, Folder, File, Link, Other };

// lstat looks at the entry itself, so a link is reported as Link whatever it points to. Only
// ENOENT counts as Missing, and other failures are passed on as errors.
platform::OsResult<Entry> entry_kind(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return Entry::Missing;
    return fail(platform::OsError{errno});
  }
  if (S_ISLNK(info.st_mode)) return Entry::Link;
  if (S_ISDIR(info.st_mode)) return Entry::Folder;
  if (S_ISREG(info.st_mode)) return Entry::File;
  return Entry::Other;
}

// .durira/autosave under the root, refused when it or .durira is a link; made when `create` is set.
ProjectResult<fs::path> autosave_folder(const fs::path& root, bool create) {
  return working_folder(root, ".durira/autosave", create);
}

// Whether `path` is a regular file itself, not a link to one.
bool is_plain_file(const fs::path& path) {
  auto kind = entry_kind(path);
  return kind.ok() && *kind == Entry::File;
}

}  // namespace

ProjectStatus autosave_append(const fs::path& root, std::string_view line) {
  // Each line break ends a journal entry, so one inside `line` would split it in two. Both checks
  // come before the folder is made, so a refused line leaves the disk unchanged.
  if (line.find_first_of("\n\r") != std::string_view::npos) {
    return fail(ProjectFolderError::refused(kAutosaveLineBreak));
  }
  if (line.size() > kMaxAutosaveLineBytes) return fail(ProjectFolderError::too_large(kAutosaveLineTooLarge));
  ASSIGN_OR_RETURN(auto folder, autosave_folder(root, true));
  fs::path tail = folder / "tail.jsonl";
  // O_APPEND puts each write at the end of the file, and O_NOFOLLOW makes the open fail when
  // tail.jsonl is a link.
  platform::UniqueFd file(::open(tail.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) return fail(ProjectFolderError::io("open", tail, platform::OsError{errno}));
  // The size before the write is the point to cut back to if the write fails halfway.
  auto before = platform::file_size(file.get());
  if (!before.ok()) return fail(ProjectFolderError::io("open", tail, before.error()));
  std::string buffer;
  buffer.reserve(line.size() + 1);
  buffer.append(line).push_back('\n');
  if (auto written = platform::write_all(file.get(), buffer); !written.ok()) {
    // Whatever part of the line reached the file is cut off again, so the next line starts on its own.
    (void)::ftruncate(file.get(), static_cast<off_t>(*before));
    return fail(ProjectFolderError::io("write", tail, written.error()));
  }
  return Unit{};
}

ProjectStatus autosave_snapshot(const fs::path& root, std::string_view text) {
  ASSIGN_OR_RETURN(auto folder, autosave_folder(root, true));
  // The tail goes only after the new snapshot is in place. If the write fails, the old snapshot
  // and its tail both remain.
  if (auto written = write_atomically(folder / "snapshot.json", text); !written.ok()) return written;
  return remove_if_present(folder / "tail.jsonl");
}

ProjectResult<std::optional<Unsaved>> autosave_read(const fs::path& root) {
  ASSIGN_OR_RETURN(auto folder, autosave_folder(root, false));
  fs::path snapshot = folder / "snapshot.json";
  // A tail without a snapshot has nothing to build on, so the answer is empty even when tail.jsonl
  // exists. This is a normal result and not an error.
  if (!is_plain_file(snapshot)) return std::optional<Unsaved>{};
  Unsaved unsaved;
  ASSIGN_OR_RETURN(auto snapshot_text, read_project_text(snapshot));
  unsaved.snapshot = std::move(snapshot_text);
  fs::path tail = folder / "tail.jsonl";
  if (is_plain_file(tail)) {
    ASSIGN_OR_RETURN(auto tail_bytes, read_project_bytes(tail, kMaxAutosaveTailBytes));
    unsaved.tail = whole_journal_lines(tail_bytes.bytes);
  }
  return std::optional<Unsaved>(std::move(unsaved));
}

// Keeps everything up to the last line break: "a\nb\nc" gives "a\nb\n", and text without a line
// break gives an empty string. An entry cut off during a write is dropped this way. Text that is
// not valid UTF-8 goes through utf8::repair.
std::string whole_journal_lines(std::string_view bytes) {
  size_t end = bytes.rfind('\n');
  std::string_view whole = end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
  return utf8::is_valid(whole) ? std::string(whole) : utf8::repair(whole);
}

ProjectStatus autosave_discard(const fs::path& root) {
  ASSIGN_OR_RETURN(auto folder, autosave_folder(root, false));
  // The snapshot goes first: if removing the tail then fails, autosave_read finds no snapshot and
  // ignores the tail.
  if (auto removed = remove_if_present(folder / "snapshot.json"); !removed.ok()) return removed;
  return remove_if_present(folder / "tail.jsonl");
}

}  // namespace durira
