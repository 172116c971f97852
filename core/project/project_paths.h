// Project-relative paths and file names: the checks every project file name passes before it is touched, the
// one way to turn a chosen name into a safe file name, and the places of a media file's derived copies.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/project/project_folder_error.h"

namespace durira {

inline constexpr size_t kMaxProjectPathBytes = 1024;

// The relative path of a project-relative text ("media/clip-0123456789ab.mov"), or `Refused` with the first
// broken rule.
ProjectResult<std::filesystem::path> check_project_path(std::string_view text);

// `Refused`: "\"{text, at most 120 characters}\" is not a path inside the project: {reason}".
ProjectFolderError path_rule_error(std::string_view text, std::string_view reason);

// CON, PRN, AUX, NUL, COM1-9 or LPT1-9 up to the name's first ".", in any ASCII case.
bool is_windows_device_name(std::string_view name);

// The bytes a safe file name may take: every name made from one (".{name}.{pid}-{n}.tmp", "{pid}-{n}-{name}.part",
// a media name "{stem}-{12 hex}.{ext}" and its proxy "{media name}.mp4.{pid}-{n}.previous", a project folder
// "{name} {counter}") stays within the 255 bytes a Linux file name may have.
inline constexpr size_t kMaxSafeNameBytes = 200;

// A legal file name made of any text; never empty, at most 92 characters and kMaxSafeNameBytes bytes. A safe name
// is its own safe name.
std::string safe_file_name(std::string_view text);

// The absolute path of a project file, with links followed; refused when it leads outside `root`. `root` is the
// project's canonical folder. A path that does not exist yet is allowed, but where its existing part leads is
// checked all the same.
ProjectResult<std::filesystem::path> resolve_project_path(const std::filesystem::path& root, std::string_view text);

struct DerivedPath {
  std::string relative;  // project-relative text, as the index stores it
  std::filesystem::path path;
};

struct ConvertedPaths {
  std::string relative;
  std::filesystem::path path;     // the finished copy
  std::filesystem::path staging;  // where the converter writes it first
};

// .durira/proxies/{file name}.mp4 for a path under media/; the folder is created.
ProjectResult<DerivedPath> proxy_path(const std::filesystem::path& root, std::string_view media_path);

// .durira/converted/{file name}.mp4, staged as {file name}.part.mp4; the folder is created.
ProjectResult<ConvertedPaths> converted_path(const std::filesystem::path& root, std::string_view media_path);

// A path as display text: invalid UTF-8 replaced, the extended-length prefix removed.
std::string path_text(const std::filesystem::path& path);

}  // namespace durira
