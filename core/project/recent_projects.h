// The recent-projects list: recent-projects.json in the application data folder, newest first, at most 20
// entries, one per folder text. It also decides which folders may be opened from the home screen.
#pragma once

#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace durira {

inline constexpr size_t kMaxRecentProjects = 20;
inline constexpr const char* kRecentFileName = "recent-projects.json";

struct Recent {
  std::string root;
  std::string name;
  uint64_t opened_at = 0;

  bool operator==(const Recent&) const = default;
};

// The list's file, its folder created first.
Result<std::filesystem::path> recent_list_path();

// The list as stored; empty on any failure or any malformed entry.
std::vector<Recent> load_recent();

// Puts the project at the head of the list with the current time, and writes the list back atomically.
Status<> remember_recent(const std::filesystem::path& root);

// The stored entries whose folder still holds a regular project.json, in list order.
std::vector<Recent> present_recent();

// The file's bytes for a list, and the list of a file's bytes (none when it is not a list of complete entries).
std::string recent_list_text(const std::vector<Recent>& list);
std::optional<std::vector<Recent>> parse_recent_list(std::string_view text);

}  // namespace durira
