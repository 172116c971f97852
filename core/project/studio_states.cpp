#include "core/project/studio_states.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "core/project/project_files.h"
#include "core/project/working_folders.h"

namespace durira {

namespace fs = std::filesystem;

namespace {

std::string relative_path(std::string_view name) {
  return std::string(kStudiosFolder) + "/" + std::string(name) + ".json";
}

// The state file's path after the name check and the folder rules: no link at .durira, its studios folder or
// the file, and the file a regular one when it exists.
Result<fs::path> state_path(const fs::path& root, std::string_view name) {
  if (!is_studio_name(name)) return fail(std::string(kStudioNameRule));
  auto file = project_file(root, relative_path(name));
  if (!file.ok()) return fail(file.error().text());
  return *file;
}

}  // namespace

bool is_studio_name(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

Result<std::optional<std::string>> read_studio_state(const fs::path& root, std::string_view name) {
  ASSIGN_OR_RETURN(auto path, state_path(root, name));
  // Non-blocking, so that a FIFO planted at the name answers at once; never through a link at the name.
  platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
  if (!file.valid()) {
    if (errno == ENOENT) return std::optional<std::string>();
    if (errno == ELOOP) return fail(link_refusal(relative_path(name)).text());
    return fail(platform::OsError{errno}.text());
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(platform::OsError{errno}.text());
  if (!S_ISREG(info.st_mode)) return fail(relative_path(name) + " in this project is not a file");
  if (static_cast<uint64_t>(info.st_size) > kMaxStudioStateBytes) return fail(std::string(kStudioStateTooBigToRead));
  auto bytes = platform::read_whole(file.get(), kMaxStudioStateBytes);
  if (!bytes.ok()) {
    if (bytes.error().step == platform::BoundedReadError::Step::TooLarge) {
      return fail(std::string(kStudioStateTooBigToRead));
    }
    return fail(bytes.error().os.text());
  }
  if (!utf8::is_valid(*bytes)) return fail(std::string(kStudioStateNotText));
  return std::optional<std::string>(std::move(*bytes));
}

Status<std::string> write_studio_state(const fs::path& root, std::string_view name,
                                       const std::optional<std::string>& state) {
  ASSIGN_OR_RETURN(auto path, state_path(root, name));
  if (!state) {
    if (auto removed = platform::remove_file_if_present(path); !removed.ok()) return fail(removed.error().text());
    return Unit{};
  }
  if (state->size() > kMaxStudioStateBytes) return fail(std::string(kStudioStateTooBigToKeep));
  if (auto folder = working_folder(root, kStudiosFolder, true); !folder.ok()) return fail(folder.error().text());
  // Each write has a temporary of its own, so overlapping writes of one studio never share a file: each rename
  // puts a whole text in place and the later one wins.
  if (auto written = write_atomically(path, *state); !written.ok()) return fail(written.error().text());
  return Unit{};
}

}  // namespace durira
