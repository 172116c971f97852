#include "core/project/project_paths.h"

#include <array>
#include <vector>

#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "core/project/project_files.h"
#include "core/project/working_folders.h"

namespace durira {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEmpty = "it is empty";
constexpr std::string_view kTooLong = "it is too long";
constexpr std::string_view kAtTop = "it starts at the top of a drive";
constexpr std::string_view kBadPart = "it has an empty, . or .. part";
constexpr std::string_view kBadCharacter = "it has a character Windows does not allow in a name";
constexpr std::string_view kBadEnding = "a part ends with a dot or a space";
constexpr std::string_view kDevice = "a part is a Windows device name";

constexpr size_t kShownCharacters = 120;
constexpr size_t kStemCharacters = 80;
constexpr size_t kExtensionCharacters = 10;

bool is_control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

bool is_forbidden(char32_t c) {
  switch (c) {
    case U'"':
    case U'*':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|': return true;
    default: return is_control(c);
  }
}

bool is_ascii_alnum(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The reason a part breaks a rule, or empty when it is a legal name.
std::string_view part_fault(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return kBadPart;
  // A byte sequence that is not UTF-8 cannot be a Windows name either.
  if (!utf8::is_valid(part)) return kBadCharacter;
  for (char32_t c : utf8::decode_lossy(part)) {
    if (is_forbidden(c)) return kBadCharacter;
  }
  if (part.back() == '.' || part.back() == ' ') return kBadEnding;
  if (is_windows_device_name(part)) return kDevice;
  return {};
}

// Removes trailing dots, spaces and other white space: a name whose end is white space once its dots are gone would
// lose it to the trim of a second pass, and the safe name must come out of itself unchanged.
void trim_dots_and_spaces(std::u32string& text) {
  while (!text.empty() && (text.back() == U'.' || text.back() == U' ' || utf8::is_white_space(text.back()))) {
    text.pop_back();
  }
}

size_t encoded_bytes(std::u32string_view text) {
  size_t bytes = 0;
  for (char32_t c : text) bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  return bytes;
}

// The part of `text` after "media/", for the derived-copy folders.
ProjectResult<std::string> media_file_name(std::string_view text, std::string_view refusal) {
  if (text.substr(0, 6) != "media/") return fail(ProjectFolderError::refused(std::string(refusal) + std::string(text)));
  ASSIGN_OR_RETURN(auto relative, check_project_path(text));
  return relative.filename().string();
}

// True when every component of `root` starts `path`.
bool lies_under(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // the empty last component of a root written with a trailing "/"
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

ProjectFolderError path_rule_error(std::string_view text, std::string_view reason) {
  std::u32string shown = utf8::decode_lossy(text);
  if (shown.size() > kShownCharacters) shown.resize(kShownCharacters);
  for (char32_t& c : shown) {
    if (is_control(c)) c = U'?';
  }
  std::string message = "\"" + utf8::encode(shown) + "\" is not a path inside the project: ";
  message.append(reason);
  return ProjectFolderError::refused(std::move(message));
}

ProjectResult<fs::path> check_project_path(std::string_view text) {
  if (text.empty()) return fail(path_rule_error(text, kEmpty));
  if (text.size() > kMaxProjectPathBytes) return fail(path_rule_error(text, kTooLong));
  if (text.front() == '/') return fail(path_rule_error(text, kAtTop));
  fs::path relative;
  size_t start = 0;
  while (true) {
    size_t slash = text.find('/', start);
    std::string_view part =
        text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (std::string_view fault = part_fault(part); !fault.empty()) return fail(path_rule_error(text, fault));
    relative /= fs::path(std::string(part));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return relative;
}

bool is_windows_device_name(std::string_view name) {
  static constexpr std::array<std::string_view, 22> kDevices = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  std::string_view base = name.substr(0, name.find('.'));
  for (std::string_view device : kDevices) {
    if (device.size() != base.size()) continue;
    bool same = true;
    for (size_t i = 0; i < base.size() && same; ++i) same = ascii_upper(base[i]) == device[i];
    if (same) return true;
  }
  return false;
}

std::string safe_file_name(std::string_view input) {
  std::u32string text = utf8::decode_lossy(input);
  for (char32_t& c : text) {
    if (is_forbidden(c) || c == U'/') c = U'_';
  }
  text = std::u32string(utf8::trim_white_space(text));
  trim_dots_and_spaces(text);

  std::u32string stem = text, extension;
  size_t dot = text.rfind(U'.');
  if (dot != std::u32string::npos && dot != 0) {
    std::u32string after = text.substr(dot + 1);
    bool plain = !after.empty() && after.size() <= kExtensionCharacters;
    for (char32_t c : after) plain = plain && is_ascii_alnum(c);
    if (plain) {
      stem = text.substr(0, dot);
      extension = std::move(after);
    }
  }
  trim_dots_and_spaces(stem);
  if (stem.size() > kStemCharacters) stem.resize(kStemCharacters);
  // Cut on, by characters, until the name fits in its bytes, leaving room for the "_" a stem may get in front.
  const size_t extension_bytes = extension.empty() ? 0 : 1 + extension.size();
  while (!stem.empty() && 1 + encoded_bytes(stem) + extension_bytes > kMaxSafeNameBytes) stem.pop_back();
  trim_dots_and_spaces(stem);

  std::string name = utf8::encode(stem);
  if (name.empty()) {
    name = "_";
  } else if (name.front() == '.' || is_windows_device_name(name)) {
    name.insert(name.begin(), '_');
  }
  if (!extension.empty()) name += "." + utf8::encode(extension);
  return name;
}

ProjectResult<fs::path> resolve_project_path(const fs::path& root, std::string_view text) {
  auto relative = check_project_path(text);
  if (!relative.ok()) return relative;
  fs::path joined = root / *relative;
  // Follows every link, also in the existing ancestors of a file that is not there yet and in a dangling link,
  // so the answer is where an access would really land.
  auto resolved = platform::resolve_links(joined);
  if (!resolved.ok()) return fail(ProjectFolderError::io("find", joined, resolved.error()));
  if (!lies_under(*resolved, root)) {
    return fail(ProjectFolderError::refused(std::string(text) + " leads outside the project"));
  }
  return std::move(resolved).value();
}

ProjectResult<DerivedPath> proxy_path(const fs::path& root, std::string_view media_path) {
  ASSIGN_OR_RETURN(auto name, media_file_name(media_path, "only files in media/ have proxies, not "));
  RETURN_IF_ERROR(working_folder(root, ".durira/proxies", true));
  std::string relative = ".durira/proxies/" + name + ".mp4";
  return DerivedPath{relative, root / relative};
}

ProjectResult<ConvertedPaths> converted_path(const fs::path& root, std::string_view media_path) {
  ASSIGN_OR_RETURN(auto name, media_file_name(media_path, "only files in media/ are converted, not "));
  ASSIGN_OR_RETURN(auto folder, working_folder(root, ".durira/converted", true));
  std::string relative = ".durira/converted/" + name + ".mp4";
  return ConvertedPaths{relative, root / relative, folder / (name + ".part.mp4")};
}

std::string path_text(const fs::path& path) {
  std::string text = utf8::repair(path.string());
  if (text.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + text.substr(8);
  if (text.rfind("\\\\?\\", 0) == 0) return text.substr(4);
  return text;
}

}  // namespace durira
