// Operations that change a project's media files and their index rows together. Each opens a short-lived
// connection of its own beside the open project's.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/project/project_folder_error.h"
#include "core/project/project_paths.h"

namespace durira {

// Deletes a file under media/, its proxy and its converted copy, then every row of its path. A file already gone
// is no failure. On a failure the rows are kept.
ProjectStatus discard_media_file(const std::filesystem::path& root, std::string_view media_path);

// Moves a finished converted copy from its staging name onto its final name and records it for the media path.
ProjectStatus record_conversion(const std::filesystem::path& root, std::string_view media_path,
                                const ConvertedPaths& copy);

// Records that a media file needs a converted copy; a finished conversion stays as it is.
ProjectStatus want_conversion(const std::filesystem::path& root, std::string_view media_path);

}  // namespace durira
