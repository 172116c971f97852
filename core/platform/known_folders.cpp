/*
 * Works out the user's folders from environment variables and the user-dirs.dirs file. For videos
 * and documents, user_dir tries the file, then the variable of the same name, then a default under
 * the home, and creates the chosen folder. The application data and state folders are only
 * computed, not created. Nothing is cached, so each call reads the environment again.
 */
#include "core/platform/known_folders.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "core/platform/files.h"

namespace durira::platform {
namespace {

namespace fs = std::filesystem;

// 1,048,576 bytes; a longer file is treated like a missing one.
constexpr uint64_t kMaxUserDirsFile = 1 << 20;

std::optional<fs::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  // An empty value fails this test too, since its first character is the terminator.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> home_folder() { return absolute_variable("HOME"); }

// A base folder of the XDG rules: the variable when it holds an absolute path, else the default under the home.
std::optional<fs::path> base_folder(const char* variable, const char* default_under_home) {
  if (auto set = absolute_variable(variable)) return set;
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home / default_under_home;
}

std::optional<fs::path> configured_user_dir(std::string_view key, const fs::path& home) {
  auto config = base_folder("XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  auto text = read_whole_file(*config / "user-dirs.dirs", kMaxUserDirsFile);
  if (!text.ok()) return std::nullopt;
  return user_dir_value(*text, key, home);
}

// Compares text only and does not resolve links. The second comparison adds a closing slash to
// both sides, so "/home/u" and "/home/u/" count as equal.
bool same_folder(const fs::path& a, const fs::path& b) {
  return a.lexically_normal().string() == b.lexically_normal().string() ||
         (a.lexically_normal() / "").string() == (b.lexically_normal() / "").string();
}

// The configured folder of `key` or the default under the home, made with its parents when missing.
std::optional<fs::path> user_dir(const char* key, const char* default_under_home) {
  // Without a home there is no result, even when the variable for `key` holds an absolute path.
  auto home = home_folder();
  if (!home) return std::nullopt;
  auto folder = configured_user_dir(key, *home);
  if (!folder) {
    // By the convention of user-dirs.dirs, a folder set to the home itself means it is not in use,
    // so the default is taken instead.
    if (auto set = absolute_variable(key); set && !same_folder(*set, *home)) folder = set;
  }
  if (!folder) folder = *home / default_under_home;
  std::error_code error;
  fs::create_directories(*folder, error);
  // Covers a name that exists but is not a folder. The error_code forms keep file system failures
  // from throwing.
  if (error || !fs::is_directory(*folder, error)) return std::nullopt;
  return folder;
}

}  // namespace

// Reads the file as text, without running a shell. Each line with the key replaces the earlier
// result, and a malformed one clears it, so the last such line alone decides.
std::optional<fs::path> user_dir_value(std::string_view file_text, std::string_view key, const fs::path& home) {
  std::optional<fs::path> found;
  size_t start = 0;
  while (start <= file_text.size()) {
    size_t end = file_text.find('\n', start);
    std::string_view line =
        file_text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Going one past the size ends the loop after a last line without a newline. For "a\nb", start
    // goes 0, 2, 4, and 4 exceeds the size of 3.
    start = end == std::string_view::npos ? file_text.size() + 1 : end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    size_t equals = line.find('=');
    // The key must touch the equals sign, as in a shell assignment; "KEY =" is skipped.
    if (equals == std::string_view::npos || line.substr(0, equals) != key) continue;
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.remove_suffix(1);
    // The length test keeps a single quote mark from counting as both the opening and the closing
    // one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
      found.reset();
      continue;
    }
    value = value.substr(1, value.size() - 2);
    // The format allows only "$HOME/..." or an absolute path; backslash escapes a character.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
      // Skips the backslash and keeps the character after it; a lone backslash at the end stays.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    fs::path path;
    // "$HOME/Clips" loses its first 6 characters and becomes Clips under the home. "$HOMES" or a
    // relative path fits no case and clears the result.
    if (unescaped == "$HOME") {
      path = home;
    } else if (unescaped.rfind("$HOME/", 0) == 0) {
      path = home / unescaped.substr(6);
    } else if (!unescaped.empty() && unescaped.front() == '/') {
      path = unescaped;
    } else {
      found.reset();
      continue;
    }
    // A later line of the same key wins, as the shell that sources this file would have it.
    found = same_folder(path, home) ? std::nullopt : std::optional<fs::path>(path);
  }
  return found;
}

std::optional<fs::path> videos_folder() { return user_dir("XDG_VIDEOS_DIR", "Videos"); }

std::optional<fs::path> documents_folder() { return user_dir("XDG_DOCUMENTS_DIR", "Documents"); }

std::optional<fs::path> application_data_folder() {
  auto base = base_folder("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return *base / std::string(kApplicationId);
}

std::optional<fs::path> state_folder() {
  auto base = base_folder("XDG_STATE_HOME", ".local/state");
  if (!base) return std::nullopt;
  return *base / std::string(kApplicationId);
}

}  // namespace durira::platform
