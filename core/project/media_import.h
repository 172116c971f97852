// Bringing media into the open project: each file is copied into media/ under a name derived from its content
// and recorded in the index by its SHA-256, so the same content is stored once however often it comes in.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/project/project_folder_error.h"

namespace durira {

inline constexpr std::array<std::string_view, 32> kMediaExtensions = {
    "mp4",  "mov",  "m4v", "mkv",  "webm", "avi",  "mp3", "wav", "m4a", "aac", "ogg",
    "opus", "flac", "png", "jpg",  "jpeg", "webp", "gif", "bmp", "wmv", "asf", "mpg",
    "mpeg", "vob",  "mts", "m2ts", "ts",   "3gp",  "3g2", "dv",  "wma", "ac3"};
inline constexpr size_t kImportChunkBytes = 1048576;

// One file's outcome, as the page receives it.
struct ImportedFile {
  std::string original_name;
  std::optional<std::string> path;  // media/..., none on failure
  std::optional<uint64_t> bytes;
  bool already_present = false;
  std::optional<std::string> error;
};

// A file in media/ with its index row.
struct PlacedFile {
  std::string path;
  std::string sha256;
  std::string source_name;
  uint64_t bytes = 0;
  bool already_present = false;
};

// What the page is told of a drop made while no project was open.
struct DropWithoutProject {
  std::optional<std::string> first;
  size_t media = 0;
  size_t others = 0;
};

// The media files of the last drop made while no project was open.
class LastDrop {
 public:
  void replace(std::vector<std::filesystem::path> paths);
  // The held paths; the list is empty afterwards.
  std::vector<std::filesystem::path> take();

 private:
  std::mutex lock_;
  std::vector<std::filesystem::path> paths_;
};

// A file (links followed) whose extension is one of the media extensions, in any ASCII letter case.
bool is_droppable_media(const std::filesystem::path& path);

// Keeps the media files among a drop's paths in `last_drop` and tells what was kept and what was not.
DropWithoutProject keep_drop(LastDrop& last_drop, const std::vector<std::filesystem::path>& dropped);

// Imports each path in order; a failing file never stops the others.
std::vector<ImportedFile> import_media_files(const std::filesystem::path& root,
                                             const std::vector<std::filesystem::path>& paths);
struct ImportLogLine {
  bool warn = false;  // at least one file failed
  std::string text;   // "{brought in} files brought in, {not} not"
};
ImportLogLine import_log_line(const std::vector<ImportedFile>& files);

ImportedFile import_one_path(const std::filesystem::path& root, const std::filesystem::path& path);
// Copies the source into .durira/incoming while hashing it, then places the copy.
ProjectResult<PlacedFile> import_media_file(const std::filesystem::path& root, const std::filesystem::path& source);
// Moves a staged file into media/ as "{safe stem}-{12 digest digits}{.ext}", or drops it when the content is
// already there. A different file under the same name is never replaced.
ProjectResult<PlacedFile> place_in_media(const std::filesystem::path& root, const std::filesystem::path& staged,
                                         std::string_view sha256, std::string_view source_name, uint64_t bytes);
// Places a file the editor made or fetched under .durira/incoming.
ProjectResult<PlacedFile> keep_incoming(const std::filesystem::path& root, const std::filesystem::path& file,
                                        std::string_view source_name);
// A new name in .durira/incoming for a made or fetched file.
ProjectResult<std::filesystem::path> incoming_path(const std::filesystem::path& root, std::string_view name);

// "media/" + stem + "-" + the first 12 digest digits + the lower-cased extension of the safe name.
std::string media_file_path(std::string_view source_name, std::string_view sha256);

}  // namespace durira
