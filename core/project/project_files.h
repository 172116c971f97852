// Whole files written atomically, the size-limited reader of the project's own texts, and small file helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/project/project_folder_error.h"

namespace durira {

inline constexpr uint64_t kMaxProjectTextBytes = uint64_t{64} << 20;

// Writes `bytes` to ".{name}.{pid}-{n}.tmp" beside `target`, flushes it, and only then moves it over the target:
// readers see the old whole file or the new whole file, never a part.
ProjectStatus write_atomically(const std::filesystem::path& target, std::string_view bytes);

// The UTF-8 text of a project file of at most 64 MiB, unchanged (a byte-order mark stays).
ProjectResult<std::string> read_project_text(const std::filesystem::path& path);

// Deletes a file; success when it is gone or never existed.
ProjectStatus remove_if_present(const std::filesystem::path& path);

// Makes a folder and its missing parents; one that already exists is fine.
ProjectStatus make_folders(const std::filesystem::path& folder);

// Bytes the current user may still write on the volume of `folder`; none when that cannot be asked.
std::optional<uint64_t> free_disk_bytes(const std::filesystem::path& folder);

// The path with ".mp4" appended, unless its extension already is mp4 in any letter case.
std::filesystem::path with_mp4_extension(const std::filesystem::path& path);

}  // namespace durira
