// The per-project SQLite index `.durira/project.db`: which files were imported (by SHA-256) and the data derived
// from them (probe records, thumbnails, filmstrip frames, sound peaks, proxies, converted copies).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/project/project_folder_error.h"

struct sqlite3;

namespace durira {

inline constexpr int64_t kProjectIndexVersion = 4;
inline constexpr size_t kMaxProbeBytes = 262144;
inline constexpr size_t kMaxThumbBytes = 524288;
inline constexpr size_t kMaxFrameBytes = 262144;
inline constexpr size_t kMaxPeaksBytes = 2097152;
inline constexpr uint32_t kMaxPeaksPerSecond = 1000;
inline constexpr uint32_t kMaxProxySide = 8192;

struct MediaRow {
  std::string sha256;
  std::string path;
  uint64_t bytes = 0;
  std::string original_name;
  int64_t imported_at = 0;
  std::optional<std::string> probe;
};

struct ProxyRow {
  std::string path;
  std::string file;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct ConversionRow {
  std::string path;
  std::optional<std::string> file;  // none while the conversion is wanted but not finished
};

struct PeaksRow {
  uint32_t per_second = 0;
  std::string data;
};

// One connection. SQLite runs without its own mutex here: the owner serialises calls with its own lock.
// Paths are project-relative texts, used unchanged as keys; callers resolve them first.
class ProjectIndex {
 public:
  // Opens `.durira/project.db` under `root`, creating it when missing and bringing its schema up to version 4.
  static ProjectResult<ProjectIndex> open(const std::filesystem::path& root);

  ProjectIndex(ProjectIndex&& other) noexcept;
  ProjectIndex& operator=(ProjectIndex&& other) noexcept;
  ProjectIndex(const ProjectIndex&) = delete;
  ProjectIndex& operator=(const ProjectIndex&) = delete;
  ~ProjectIndex();

  ProjectResult<std::optional<std::string>> path_for_hash(std::string_view sha256);
  // Records an imported file; the same content imported again only moves to the new path.
  ProjectStatus add_media(std::string_view sha256, std::string_view path, uint64_t bytes,
                          std::string_view original_name);
  ProjectResult<std::optional<MediaRow>> media(std::string_view path);
  // Stores the page's probe record, a JSON object as text, unchanged.
  ProjectStatus set_probe(std::string_view path, std::string_view probe);

  ProjectResult<std::optional<std::string>> thumb(std::string_view path, uint32_t at_ms, uint32_t width);
  ProjectStatus put_thumb(std::string_view path, uint32_t at_ms, uint32_t width, std::string_view jpeg);
  ProjectResult<std::optional<std::string>> frame(std::string_view path, uint32_t at_ms, uint32_t height);
  ProjectStatus put_frame(std::string_view path, uint32_t at_ms, uint32_t height, std::string_view jpeg);
  ProjectResult<std::optional<PeaksRow>> peaks(std::string_view path);
  ProjectStatus put_peaks(std::string_view path, uint32_t per_second, std::string_view data);

  ProjectResult<std::optional<ProxyRow>> proxy(std::string_view path);
  ProjectResult<std::vector<ProxyRow>> proxies();
  ProjectStatus put_proxy(std::string_view path, std::string_view file, uint32_t width, uint32_t height);
  // Removes the path's proxy row; none is no error.
  ProjectStatus forget_proxy(std::string_view path);

  ProjectResult<std::optional<ConversionRow>> conversion(std::string_view path);
  ProjectResult<std::vector<ConversionRow>> conversions();
  // Inserts (path, NULL) unless the path already has a row; the store's want_conversion checks the path first.
  ProjectStatus want_conversion(std::string_view path);
  // Records the finished copy of a path; the store's record_conversion moves the file into place first.
  ProjectStatus put_conversion(std::string_view path, std::string_view file);

  // Removes every row of the path from all six tables, in one transaction: all or none.
  ProjectStatus forget_path(std::string_view path);

 private:
  explicit ProjectIndex(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

}  // namespace durira
