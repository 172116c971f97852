/*
 * Reads and writes whole project files, turning system failures into the project's own error
 * values. A write goes to a staged file in the target's folder, is flushed, and then takes the
 * target's name in one move. A read passes through open_project_file, which checks what was
 * opened, then read_project_bytes, which bounds the size, and for texts read_project_text, which
 * also demands valid UTF-8. Nothing is kept between calls.
 */
#include "core/project/project_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "core/project/temporary_names.h"

namespace durira {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotAFile = "it is not a file";
constexpr std::string_view kIsALink = "it is a link, which Durira will not follow";

}  // namespace

// Stages beside the target because a rename replaces a file in one step only within one file
// system. An empty path or a bare root has no file name to stage under, so both are refused first.
ProjectStatus write_atomically(const fs::path& target, std::string_view bytes) {
  if (target.empty() || target == target.root_path()) {
    return fail(ProjectFolderError::refused(target.string() + " has no folder"));
  }
  fs::path temporary = target.parent_path() / ("." + target.filename().string() + "." + temporary_tag() + ".tmp");
  // Written and flushed as an unnamed file, so that a kill meanwhile leaves nothing behind; where the file system
  // has no unnamed files, under the temporary name, opened without following a link planted there.
  auto unnamed = platform::create_unnamed_in(target.parent_path());
  const bool named = !unnamed.ok();
  auto file = named ? platform::create_or_truncate(temporary) : std::move(unnamed);
  if (!file.ok()) return fail(ProjectFolderError::io("create", temporary, file.error()));
  // Closing the handle is enough to make an unnamed file vanish; only a named one must also be
  // deleted. The message carries the temporary path, since that is the file the failing step
  // worked on.
  auto give_up = [&](std::string_view action, const platform::OsError& error) {
    file->reset();
    if (named) (void)platform::remove_file_if_present(temporary);
    return ProjectFolderError::io(action, temporary, error);
  };
  if (auto written = platform::write_all(file->get(), bytes); !written.ok()) {
    return fail(give_up("write", written.error()));
  }
  if (auto flushed = platform::flush(file->get()); !flushed.ok()) return fail(give_up("flush", flushed.error()));
  if (!named) {
    auto placed = platform::place_unnamed(file->get(), temporary, target);
    file->reset();
    if (placed.ok()) return Unit{};
    // The failed placement may already have given the file its temporary name, and then closing
    // the handle no longer removes it.
    if (placed.error().moved) (void)platform::remove_file_if_present(temporary);
    return fail(ProjectFolderError::io("replace", target, placed.error().os));
  }
  file->reset();
  if (auto moved = platform::move_replacing(temporary, target); !moved.ok()) {
    (void)platform::remove_file_if_present(temporary);
    return fail(ProjectFolderError::io("replace", target, moved.error()));
  }
  return Unit{};
}

Result<platform::UniqueFd> open_project_file(const fs::path& path, bool no_link) {
  // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (no_link ? O_NOFOLLOW : 0);
  platform::UniqueFd file(::open(path.c_str(), flags));
  if (!file.valid()) {
    // With O_NOFOLLOW the system reports a link at the last component as ELOOP, so the caller gets
    // that reason instead of the system's text.
    if (errno == ELOOP && no_link) return fail(std::string(kIsALink));
    return fail(platform::OsError{errno}.text());
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the type checked belongs to the very file that will
  // be read, even if the name is replaced meanwhile.
  if (::fstat(file.get(), &info) != 0) return fail(platform::OsError{errno}.text());
  if (!S_ISREG(info.st_mode)) return fail(std::string(kNotAFile));
  return file;
}

ProjectResult<FileStart> read_project_bytes(const fs::path& path, uint64_t limit, bool no_link) {
  auto file = open_project_file(path, no_link);
  if (!file.ok()) return fail(ProjectFolderError::io("open", path, file.error()));
  auto length = platform::file_size(file->get());
  if (!length.ok()) return fail(ProjectFolderError::io("read", path, length.error()));
  // Sized for what the file holds now; a file that grows meanwhile is read on only until it passes the limit.
  FileStart start;
  // One byte more than needed shows whether anything follows. With limit 4, a 10-byte file is
  // asked for 5 bytes and gets 5, so it is cut to 4; a 3-byte file is asked for 4, gets 3, and is
  // complete.
  uint64_t want = std::min<uint64_t>(*length, limit) + 1;
  while (true) {
    auto piece = platform::read_at(file->get(), start.bytes.size(), static_cast<size_t>(want - start.bytes.size()));
    if (!piece.ok()) return fail(ProjectFolderError::io("read", path, piece.error()));
    // Compared before the piece is appended, because the append changes the size that the
    // remaining amount is computed from.
    bool short_read = piece->size() < want - start.bytes.size();
    start.bytes += *piece;
    if (short_read || start.bytes.size() > limit) break;
    want = std::min<uint64_t>(limit + 1, start.bytes.size() * 2);
  }
  if (start.bytes.size() > limit) {
    start.bytes.resize(static_cast<size_t>(limit));
    start.cut = true;
  }
  return start;
}

ProjectResult<std::string> read_project_text(const fs::path& path, bool no_link) {
  ASSIGN_OR_RETURN(auto read, read_project_bytes(path, kMaxProjectTextBytes, no_link));
  // Checked before the UTF-8 test, since a cut may fall inside a character and would then be
  // reported as bad text. The size in the message is asked anew, and is 0 when that fails.
  if (read.cut) {
    auto length = platform::file_size(path);
    return fail(ProjectFolderError::too_large(path.string() + " is " + std::to_string(length.ok() ? *length : 0) +
                                              " bytes, more than a project file can be"));
  }
  if (!utf8::is_valid(read.bytes)) {
    return fail(ProjectFolderError::io("read", path, "stream did not contain valid UTF-8"));
  }
  return std::move(read.bytes);
}

ProjectStatus remove_if_present(const fs::path& path) {
  if (auto removed = platform::remove_file_if_present(path); !removed.ok()) {
    return fail(ProjectFolderError::io("remove", path, removed.error()));
  }
  return Unit{};
}

ProjectStatus make_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  // Tests the error code, not the return value, which is also false when the folder already
  // exists.
  if (error) return fail(ProjectFolderError::io("create", folder, platform::OsError{error.value()}));
  return Unit{};
}

std::optional<uint64_t> free_disk_bytes(const fs::path& folder) { return platform::free_space(folder); }

// Appends and never replaces: "clip.mov" becomes "clip.mov.mp4", while "clip.MP4" stays as it is.
// A file named just ".mp4" counts as having no extension and becomes ".mp4.mp4".
fs::path with_mp4_extension(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension == ".mp4") return path;
  fs::path out = path;
  out += ".mp4";
  return out;
}

}  // namespace durira
