/*
 * Keeps the recent-projects list as a JSON array that is read, changed in memory and written back
 * whole. remember_recent loads the list, moves or adds one entry at the front and saves it;
 * present_recent loads it and filters the result. Reading treats a missing or malformed file as an
 * empty list, while a failed write is reported to the caller.
 */
#include "core/project/recent_projects.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "core/platform/files.h"
#include "core/platform/known_folders.h"
#include "core/project/project_files.h"
#include "core/project/project_folders.h"
#include "core/project/project_paths.h"

namespace durira {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoDataFolder = "the application data folder could not be found";

uint64_t seconds_since_epoch() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  // A clock set before 1970 gives a negative count, which the cast would turn into a huge time; it
  // becomes 0 instead.
  return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

bool names_regular_file(const fs::path& path) {
  // The error_code overload does not throw, so a folder that cannot be reached counts as having no
  // such file.
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The list stored at `path`; empty on any failure.
std::vector<Recent> load_recent_at(const fs::path& path) {
  auto text = read_project_text(path, false);
  if (!text.ok()) return {};
  auto list = parse_recent_list(*text);
  return list ? std::move(*list) : std::vector<Recent>{};
}

}  // namespace

Result<fs::path> recent_list_path() {
  auto folder = platform::application_data_folder();
  if (!folder) return fail(kNoDataFolder);
  if (auto made = make_folders(*folder); !made.ok()) return fail(made.error().text());
  return *folder / kRecentFileName;
}

std::string recent_list_text(const std::vector<Recent>& list) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const Recent& entry : list) {
    nlohmann::ordered_json item;
    item["root"] = entry.root;
    item["name"] = entry.name;
    item["openedAt"] = entry.opened_at;
    array.push_back(std::move(item));
  }
  // With the replace handler, invalid UTF-8 in a name becomes a replacement character; the default
  // handler would throw.
  return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::vector<Recent>> parse_recent_list(std::string_view text) {
  // The last argument turns exceptions off, so broken JSON comes back as a discarded value.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  std::vector<Recent> list;
  for (const auto& item : parsed) {
    // One bad entry rejects the whole list, not just itself. A time of -1 or 1.5 is bad too, as it
    // is not an unsigned integer.
    if (!item.is_object()) return std::nullopt;
    auto root = item.find("root");
    auto name = item.find("name");
    auto opened = item.find("openedAt");
    if (root == item.end() || !root->is_string() || name == item.end() || !name->is_string() || opened == item.end() ||
        !opened->is_number_unsigned()) {
      return std::nullopt;
    }
    list.push_back({root->get<std::string>(), name->get<std::string>(), opened->get<uint64_t>()});
  }
  return list;
}

std::vector<Recent> load_recent() {
  auto path = recent_list_path();
  if (!path.ok()) return {};
  return load_recent_at(*path);
}

Status<> remember_recent(const fs::path& root) {
  uint64_t now = seconds_since_epoch();
  ASSIGN_OR_RETURN(auto path, recent_list_path());
  std::vector<Recent> list = load_recent_at(path);
  Recent entry{path_text(root), project_name_of(root), now};
  // Dropping the old entry before the insert keeps roots unique. With 20 entries, reopening a
  // listed project gives 19 + 1 = 20 and loses nothing; a new one gives 21, and the resize cuts
  // the oldest at the end.
  std::erase_if(list, [&](const Recent& old) { return old.root == entry.root; });
  list.insert(list.begin(), std::move(entry));
  if (list.size() > kMaxRecentProjects) list.resize(kMaxRecentProjects);
  if (auto written = write_atomically(path, recent_list_text(list)); !written.ok()) return fail(written.error().text());
  return ok();
}

std::vector<Recent> present_recent() {
  std::vector<Recent> list = load_recent();
  // Filters just the returned copy. The stored file keeps the entry, so a project whose folder
  // comes back is listed again.
  std::erase_if(list, [](const Recent& entry) { return !names_regular_file(fs::path(entry.root) / "project.json"); });
  return list;
}

}  // namespace durira
