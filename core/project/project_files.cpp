#include "core/project/project_files.h"

#include <system_error>

#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "core/project/temporary_names.h"

namespace durira {

namespace fs = std::filesystem;

ProjectStatus write_atomically(const fs::path& target, std::string_view bytes) {
  if (target.empty() || target == target.root_path()) {
    return fail(ProjectFolderError::refused(target.string() + " has no folder"));
  }
  fs::path temporary = target.parent_path() / ("." + target.filename().string() + "." + temporary_tag() + ".tmp");
  auto file = platform::create_or_truncate(temporary);
  if (!file.ok()) return fail(ProjectFolderError::io("create", temporary, file.error()));
  auto give_up = [&](std::string_view action, const platform::OsError& error) {
    file->reset();
    (void)platform::remove_file_if_present(temporary);
    return ProjectFolderError::io(action, temporary, error);
  };
  if (auto written = platform::write_all(file->get(), bytes); !written.ok()) {
    return fail(give_up("write", written.error()));
  }
  if (auto flushed = platform::flush(file->get()); !flushed.ok()) return fail(give_up("flush", flushed.error()));
  file->reset();
  if (auto moved = platform::move_replacing(temporary, target); !moved.ok()) {
    (void)platform::remove_file_if_present(temporary);
    return fail(ProjectFolderError::io("replace", target, moved.error()));
  }
  return Unit{};
}

ProjectResult<std::string> read_project_text(const fs::path& path) {
  using Step = platform::BoundedReadError::Step;
  auto bytes = platform::read_whole_file(path, kMaxProjectTextBytes);
  if (!bytes.ok()) {
    const auto& error = bytes.error();
    if (error.step == Step::TooLarge) {
      return fail(ProjectFolderError::too_large(path.string() + " is " + std::to_string(error.size) +
                                                " bytes, more than a project file can be"));
    }
    return fail(ProjectFolderError::io(error.step == Step::Open ? "open" : "read", path, error.os));
  }
  if (!utf8::is_valid(*bytes)) {
    return fail(ProjectFolderError::io("read", path, "stream did not contain valid UTF-8"));
  }
  return std::move(bytes).value();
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
  if (error) return fail(ProjectFolderError::io("create", folder, platform::OsError{error.value()}));
  return Unit{};
}

std::optional<uint64_t> free_disk_bytes(const fs::path& folder) { return platform::free_space(folder); }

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
