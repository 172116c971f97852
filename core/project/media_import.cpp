/*
 * Brings files into a project's media folder, storing each content once. An import copies the
 * source to a staged file in .durira/incoming while hashing it, then place_in_media uses the hash
 * to find an earlier copy in the index or to name the new one, moves the file and adds its row.
 * Files the editor made itself are hashed where they lie and take the same last step. Media
 * dropped while no project is open is filtered and held in LastDrop until it is taken.
 */
#include "core/project/media_import.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <locale>
#include <system_error>

#include "core/base/sha256.h"
#include "core/base/utf8.h"
#include "core/platform/file_moves.h"
#include "core/platform/files.h"
#include "core/project/index/project_index.h"
#include "core/project/project_files.h"
#include "core/project/project_paths.h"
#include "core/project/temporary_names.h"
#include "core/project/working_folders.h"

namespace durira {

namespace fs = std::filesystem;

namespace {

// File names on Linux are arbitrary bytes, so they are repaired to valid UTF-8 before they serve
// as text.
std::string name_text(const fs::path& path) { return utf8::repair(path.filename().string()); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lowercases one code point at a time, so the number of code points never changes. The locale is
// loaded once and kept for the life of the process; where C.UTF-8 is missing, the global locale
// decides which letters change.
std::string unicode_lower(std::string_view text) {
  static const std::locale* locale = [] {
    try {
      return new std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
      return new std::locale();
    }
  }();
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(*locale);
  std::u32string scalars = utf8::decode_lossy(text);
  for (char32_t& c : scalars) c = static_cast<char32_t>(ctype.tolower(static_cast<wchar_t>(c)));
  return utf8::encode(scalars);
}

// A read interrupted by a signal is tried again. The buffer must not be empty, because a result of
// 0 means the end of the file to the callers.
platform::OsResult<size_t> read_some(int fd, std::string& buffer) {
  while (true) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return fail(platform::OsError{errno});
  }
}

// The components of a path without the empty ones a trailing separator leaves.
std::vector<fs::path> parts_of(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const fs::path& part : path) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

struct FileDigest {
  std::string sha256;
  uint64_t bytes = 0;
};

// The SHA-256 and length of what is left to read from `fd`.
platform::OsResult<FileDigest> digest_rest(int fd) {
  // Holds one chunk at a time, so the size of the file does not affect memory use.
  Sha256 digest;
  uint64_t count = 0;
  std::string buffer(kImportChunkBytes, '\0');
  while (true) {
    ASSIGN_OR_RETURN(auto n, read_some(fd, buffer));
    if (n == 0) break;
    digest.update(std::string_view(buffer).substr(0, n));
    count += n;
  }
  return FileDigest{digest.finish_hex(), count};
}

// The digest of a whole file, or none when it cannot be read.
std::optional<std::string> digest_of(const fs::path& path) {
  auto file = open_project_file(path, true);
  if (!file.ok()) return std::nullopt;
  auto digest = digest_rest(file->get());
  if (!digest.ok()) return std::nullopt;
  return std::move(digest->sha256);
}

bool names_regular_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

// A new drop replaces the earlier one completely, even when it holds no media.
void LastDrop::replace(std::vector<fs::path> paths) {
  std::lock_guard<std::mutex> held(lock_);
  paths_ = std::move(paths);
}

// Empties the list under the same lock, so each drop is handed out once.
std::vector<fs::path> LastDrop::take() {
  std::lock_guard<std::mutex> held(lock_);
  return std::exchange(paths_, {});
}

// Goes by the extension after the last dot, ignoring ASCII case: "clip.MP4" is compared as "mp4".
// A name whose only dot comes first, such as ".mp4", has no extension. Only folders and paths that
// cannot be examined are ruled out by type here; import_media_file later insists on a regular
// file.
bool is_droppable_media(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  std::string name = path.filename().string();
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string extension = name.substr(dot + 1);
  if (!utf8::is_valid(extension)) return false;
  for (char& c : extension) c = ascii_lower(c);
  for (std::string_view known : kMediaExtensions) {
    if (extension == known) return true;
  }
  return false;
}

DropWithoutProject keep_drop(LastDrop& last_drop, const std::vector<fs::path>& dropped) {
  std::vector<fs::path> kept;
  for (const fs::path& path : dropped) {
    if (is_droppable_media(path)) kept.push_back(path);
  }
  DropWithoutProject drop;
  if (!kept.empty()) {
    std::string name = name_text(kept.front());
    // Cuts at the last dot only, so "trip.day1.mov" gives "trip.day1".
    drop.first = name.substr(0, name.rfind('.'));
  }
  // Both counts are taken before the list is moved away below.
  drop.media = kept.size();
  drop.others = dropped.size() - kept.size();
  last_drop.replace(std::move(kept));
  return drop;
}

// Returns one result per path in the same order, and a file that fails does not stop the rest.
std::vector<ImportedFile> import_media_files(const fs::path& root, const std::vector<fs::path>& paths) {
  std::vector<ImportedFile> files;
  files.reserve(paths.size());
  for (const fs::path& path : paths) files.push_back(import_one_path(root, path));
  return files;
}

// Three files of which one failed give "2 files brought in, 1 not", marked as a failure.
ImportLogLine import_log_line(const std::vector<ImportedFile>& files) {
  size_t failed = 0;
  for (const ImportedFile& file : files) failed += file.error ? 1 : 0;
  return {failed > 0, std::to_string(files.size() - failed) + " files brought in, " + std::to_string(failed) + " not"};
}

ImportedFile import_one_path(const fs::path& root, const fs::path& path) {
  ImportedFile file;
  file.original_name = name_text(path);
  auto placed = import_media_file(root, path);
  if (!placed.ok()) {
    file.error = placed.error().text();
    return file;
  }
  file.path = placed->path;
  file.bytes = placed->bytes;
  file.already_present = placed->already_present;
  return file;
}

ProjectResult<PlacedFile> import_media_file(const fs::path& root, const fs::path& source) {
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) {
    return fail(ProjectFolderError::io("read", source, platform::OsError{errno}));
  }
  // Only regular files: a folder, and a pipe or device that could block the read, are not media. The open never
  // waits and checks again what it opened, in case the name was swapped meanwhile.
  if (!S_ISREG(info.st_mode)) return fail(ProjectFolderError::refused(source.string() + " is not a file"));
  auto input = open_project_file(source);
  if (!input.ok()) return fail(ProjectFolderError::io("open", source, input.error()));
  std::string source_name = name_text(source);
  ASSIGN_OR_RETURN(auto incoming_folder, working_folder(root, ".durira/incoming", true));
  const fs::path& incoming = incoming_folder;
  fs::path staged = incoming / (temporary_tag() + ".part");
  auto output = platform::create_or_truncate(staged);
  if (!output.ok()) return fail(ProjectFolderError::io("create", staged, output.error()));
  // Closes both files, removes the staged copy and hands the error back, so every failure in the
  // copy loop and the flush leaves nothing behind.
  auto give_up = [&](ProjectFolderError error) {
    input->reset();
    output->reset();
    (void)platform::remove_file_if_present(staged);
    return error;
  };

  Sha256 digest;
  uint64_t count = 0;
  std::string buffer(kImportChunkBytes, '\0');
  while (true) {
    auto n = read_some(input->get(), buffer);
    if (!n.ok()) return fail(give_up(ProjectFolderError::io("read", source, n.error())));
    if (*n == 0) break;
    std::string_view chunk = std::string_view(buffer).substr(0, *n);
    digest.update(chunk);
    if (auto written = platform::write_all(output->get(), chunk); !written.ok()) {
      return fail(give_up(ProjectFolderError::io("write", staged, written.error())));
    }
    // Counts the bytes actually read, not the size from stat, so length and digest agree even if
    // the source changes during the copy.
    count += *n;
  }
  if (auto flushed = platform::flush(output->get()); !flushed.ok()) {
    return fail(give_up(ProjectFolderError::io("flush", staged, flushed.error())));
  }
  input->reset();
  output->reset();
  return place_in_media(root, staged, digest.finish_hex(), source_name, count);
}

// Joins the cleaned name, the first 12 characters of the hash and the lowercased extension:
// "Clip.MOV" with a hash starting 0123456789abcdef becomes "media/Clip-0123456789ab.mov". The hash
// part keeps different files with the same name apart.
std::string media_file_path(std::string_view source_name, std::string_view sha256) {
  std::string safe = safe_file_name(source_name);
  std::string stem = safe, extension;
  size_t dot = safe.rfind('.');
  if (dot != std::string::npos && dot != 0) {
    stem = safe.substr(0, dot);
    extension = "." + unicode_lower(safe.substr(dot + 1));
  }
  return "media/" + stem + "-" + std::string(sha256.substr(0, 12)) + extension;
}

// Takes over the staged file. The move comes before the row, so a new row never names a file that
// is not there yet; if adding the row fails, the file stays, and a later import under the same
// name finds it by its content and records it.
ProjectResult<PlacedFile> place_in_media(const fs::path& root, const fs::path& staged, std::string_view sha256,
                                         std::string_view source_name, uint64_t bytes) {
  ASSIGN_OR_RETURN(auto index, ProjectIndex::open(root));
  ASSIGN_OR_RETURN(auto stored, index.path_for_hash(sha256));
  PlacedFile placed{{}, std::string(sha256), std::string(source_name), bytes, false};
  // A row alone is not enough: when its file has been deleted, the content is placed again and
  // add_media moves the row to the new path.
  if (stored && names_regular_file(root / *stored)) {
    (void)platform::remove_file_if_present(staged);
    placed.path = *stored;
    placed.already_present = true;
    return placed;
  }

  placed.path = media_file_path(source_name, sha256);
  auto media = working_folder(root, "media", true);
  if (!media.ok()) {
    (void)platform::remove_file_if_present(staged);
    return fail(std::move(media).error());
  }
  fs::path target = *media / fs::path(placed.path).filename();
  if (auto moved = platform::move_without_replacing(staged, target); !moved.ok()) {
    // The target is hashed only when the name is taken. If it cannot be read there is no digest,
    // the comparison is false, and it counts as a different file.
    bool same_content = moved.error().code == EEXIST && digest_of(target) == std::string(sha256);
    (void)platform::remove_file_if_present(staged);
    // The name holds this very content already (an import running beside this one, or an earlier one whose
    // row was lost): the file there is kept and recorded. A different file under the name stays untouched.
    if (!same_content) {
      if (moved.error().code == EEXIST) {
        return fail(ProjectFolderError::io("move into place", target, "a different file already has that name"));
      }
      return fail(ProjectFolderError::io("move into place", target, moved.error()));
    }
  }
  if (auto added = index.add_media(sha256, placed.path, bytes, source_name); !added.ok()) {
    return fail(std::move(added).error());
  }
  return placed;
}

ProjectResult<PlacedFile> keep_incoming(const fs::path& root, const fs::path& file, std::string_view source_name) {
  // Compares the parent folder part by part, so a trailing separator makes no difference, but a
  // file in a subfolder is refused. This comes first because a file that passes is removed if it
  // cannot be opened or read.
  if (parts_of(file.parent_path()) != parts_of(root / ".durira" / "incoming")) {
    return fail(ProjectFolderError::refused("only a file the editor made in .durira/incoming/ can be kept, not " +
                                            file.string()));
  }
  auto input = open_project_file(file, true);
  if (!input.ok()) {
    (void)platform::remove_file_if_present(file);
    return fail(ProjectFolderError::io("open", file, input.error()));
  }
  auto digest = digest_rest(input->get());
  input->reset();
  if (!digest.ok()) {
    (void)platform::remove_file_if_present(file);
    return fail(ProjectFolderError::io("read", file, digest.error()));
  }
  return place_in_media(root, file, digest->sha256, source_name, digest->bytes);
}

// Creates the folder if needed but not the file, which is left to the caller. The leading tag
// names the process, so sweep_leftovers can tell whether its maker still runs.
ProjectResult<fs::path> incoming_path(const fs::path& root, std::string_view name) {
  ASSIGN_OR_RETURN(auto incoming, working_folder(root, ".durira/incoming", true));
  return incoming / (temporary_tag() + "-" + safe_file_name(name));
}

}  // namespace durira
