// Whole files written atomically, the size-limited reader of the project's own texts, and small file helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/platform/files.h"
#include "core/project/project_folder_error.h"

namespace durira {

inline constexpr uint64_t kMaxProjectTextBytes = uint64_t{64} << 20;

// Writes `bytes` to ".{name}.{pid}-{n}.tmp" beside `target`, flushes it, and only then moves it over the target:
// readers see the old whole file or the new whole file, never a part.
ProjectStatus write_atomically(const std::filesystem::path& target, std::string_view bytes);

// Opens a project file for reading without waiting on a FIFO or a device, and without following a link at its
// last component when `no_link`; anything but a regular file is refused. The answer on failure is the reason
// ("it is not a file", "it is a link", or the system's text).
Result<platform::UniqueFd> open_project_file(const std::filesystem::path& path, bool no_link = false);

// The UTF-8 text of a project file of at most 64 MiB, unchanged (a byte-order mark stays). A link at the name is
// refused unless `no_link` is false.
ProjectResult<std::string> read_project_text(const std::filesystem::path& path, bool no_link = true);

// The first `limit` bytes of a project file, and whether there were more.
struct FileStart {
  std::string bytes;
  bool cut = false;
};
ProjectResult<FileStart> read_project_bytes(const std::filesystem::path& path, uint64_t limit, bool no_link = true);

// Deletes a file; success when it is gone or never existed.
ProjectStatus remove_if_present(const std::filesystem::path& path);

// Makes a folder and its missing parents; one that already exists is fine.
ProjectStatus make_folders(const std::filesystem::path& folder);

// Bytes the current user may still write on the volume of `folder`; none when that cannot be asked.
std::optional<uint64_t> free_disk_bytes(const std::filesystem::path& folder);

// The path with ".mp4" appended, unless its extension already is mp4 in any letter case.
std::filesystem::path with_mp4_extension(const std::filesystem::path& path);

}  // namespace durira
