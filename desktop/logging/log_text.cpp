#include "desktop/logging/log_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/base/utf8.h"

namespace durira::logging {
namespace {

using utf8::is_white_space;

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_slash(char32_t c) { return c == '\\' || c == '/'; }
char32_t lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool one_of(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

bool starts_with_nocase(const std::u32string& s, std::size_t at, std::u32string_view prefix) {
  if (s.size() - at < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k)
    if (lower(s[at + k]) != prefix[k]) return false;
  return true;
}

bool drive_at(const std::u32string& s, std::size_t at) {
  return s.size() - at >= 3 && is_ascii_letter(s[at]) && s[at + 1] == ':' && is_slash(s[at + 2]);
}

struct PathStart {
  std::size_t first_part = 0;  // 0: no path starts here
  bool media = false;
};

// A slash at `at`, literal or percent-encoded ("%2F"): the number of characters it takes, else 0.
std::size_t slash_at(const std::u32string& s, std::size_t at) {
  if (at >= s.size()) return 0;
  if (s[at] == '/') return 1;
  if (s[at] == '%' && s.size() - at >= 3 && s[at + 1] == '2' && lower(s[at + 2]) == 'f') return 3;
  return 0;
}

PathStart path_start(const std::u32string& s, std::size_t at) {
  if (starts_with_nocase(s, at, U"\\\\?\\")) return {drive_at(s, at + 4) ? 7u : 4u, false};
  if (starts_with_nocase(s, at, U"\\\\")) return {2, false};
  if (starts_with_nocase(s, at, U"file:/")) return {6, false};
  if (starts_with_nocase(s, at, U"media/") || starts_with_nocase(s, at, U"media\\")) return {6, true};
  if (drive_at(s, at)) return {3, false};
  // POSIX forms: "/x" and "~/", either slash also percent-encoded. "//" is how a URL's host begins,
  // and a slash before white space is a word of its own ("a / b").
  if (std::size_t slash = slash_at(s, at)) {
    std::size_t next = at + slash;
    bool after_slash = at > 0 && s[at - 1] == '/';
    if (!after_slash && next < s.size() && !slash_at(s, next) && !is_white_space(s[next])) return {slash, false};
    return {};
  }
  if (s[at] == '~') {
    if (std::size_t slash = slash_at(s, at + 1)) return {1 + slash, false};
  }
  return {};
}

// Characters that stand around a path without being part of it.
bool is_closing(char32_t c) { return one_of(c, U".,;)]}'`\u201D\u2019\u00BB\u203A"); }

// A character that ends a path on Windows. Linux allows every one of them but the line breaks in a
// name, so one glued between two characters of the path ("What?/film", "a:b") stays in it.
bool ends_path(const std::u32string& s, std::size_t at) {
  char32_t c = s[at];
  if (c == '\n' || c == '\r') return true;
  bool forbidden_on_windows = one_of(c, U"\"*<>?|") || (c == ':' && !(at + 1 < s.size() && is_slash(s[at + 1])));
  if (!forbidden_on_windows) return false;
  if (at + 1 >= s.size()) return true;
  char32_t next = s[at + 1];
  return is_white_space(next) || is_closing(next) || one_of(next, U"\"*<>?|:\n\r");
}

// A path may start after any character but a letter, a digit or "_" of a word ("and/or" is no path).
bool is_word_character(char32_t c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_'; }

std::u32string mask_paths(const std::u32string& s) {
  std::u32string out;
  bool word_start = true;
  std::size_t i = 0;
  while (i < s.size()) {
    PathStart start = word_start ? path_start(s, i) : PathStart{};
    if (start.first_part == 0) {
      // An encoded slash is copied whole, so that its letter does not count as a word.
      std::size_t length = std::max<std::size_t>(1, slash_at(s, i));
      out.append(s, i, length);
      word_start = length > 1 || !is_word_character(s[i]);
      i += length;
      continue;
    }
    std::size_t end = i + start.first_part;
    while (end < s.size() && !ends_path(s, end)) ++end;
    while (end > i + start.first_part && (is_white_space(s[end - 1]) || is_closing(s[end - 1]))) --end;
    out += start.media ? U"[media]" : U"[path]";
    i = end;
    word_start = false;
  }
  return out;
}

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Whether some run of [A-Za-z0-9_-] is at least 24 long and holds a letter and a digit.
bool looks_like_key(std::string_view core) {
  std::size_t i = 0;
  while (i < core.size()) {
    if (!is_token_char(core[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    bool letter = false, digit = false;
    for (; i < core.size() && is_token_char(core[i]); ++i) {
      char c = core[i];
      digit = digit || (c >= '0' && c <= '9');
      letter = letter || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    if (i - start >= 24 && letter && digit) return true;
  }
  return false;
}

std::string mask_keys(std::string_view text) {
  constexpr std::string_view kAround = "\"'`()[]{}<>,;";
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t space = text.find(' ', pos);
    std::string_view word = text.substr(pos, space == std::string_view::npos ? text.npos : space - pos);
    std::size_t lead = 0;
    while (lead < word.size() && kAround.find(word[lead]) != kAround.npos) ++lead;
    std::size_t trail = word.size();
    while (trail > lead && kAround.find(word[trail - 1]) != kAround.npos) --trail;
    std::string_view core = word.substr(lead, trail - lead);
    if (looks_like_key(core)) {
      out.append(word.substr(0, lead));
      out.append("[masked]");
      out.append(word.substr(trail));
    } else {
      out.append(word);
    }
    if (space == std::string_view::npos) break;
    out.push_back(' ');
    pos = space + 1;
  }
  return out;
}

}  // namespace

std::string format_utc_timestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  sys_time<milliseconds> at = std::max(floor<milliseconds>(when), sys_time<milliseconds>{});
  sys_days day = floor<days>(at);
  year_month_day date{day};
  hh_mm_ss time{at - day};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()), unsigned(date.month()),
                unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                int(time.seconds().count()), int(time.subseconds().count()));
  return buf;
}

std::string utc_timestamp() { return format_utc_timestamp(std::chrono::system_clock::now()); }

std::string one_line(std::string_view text, std::size_t limit) {
  // No character takes more than four bytes, so the first 4 × limit bytes hold the first `limit`.
  if (limit <= text.size() / 4) text = text.substr(0, 4 * limit);
  std::u32string chars = utf8::decode_lossy(text);
  if (chars.size() > limit) chars.resize(limit);
  for (char32_t& c : chars)
    if (c == '\r' || c == '\n') c = ' ';
  return utf8::encode(chars);
}

std::string mask_log_text(std::string_view text) {
  return mask_keys(utf8::encode(mask_paths(utf8::decode_lossy(text))));
}

const char* level_word(int level) {
  switch (level) {
    case 0: return "ERROR";
    case 1: return "WARN";
    default: return "INFO";
  }
}

}  // namespace durira::logging
