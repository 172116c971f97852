/*
 * Gathers the facts about the computer and the app that the report, a JSON form and the startup
 * line present. The raw texts come from the system sources, and the helpers here only parse and
 * tidy them, with fallbacks for an empty processor name and missing release fields. `app_facts`
 * builds on `system_facts` and adds the two versions.
 */
#include "desktop/diagnostics/system_facts.h"

#include <nlohmann/json.hpp>

#include "desktop/diagnostics/system_sources.h"

namespace durira::diagnostics {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One value of os-release: quotes removed and backslash escapes resolved.
std::string os_release_value(std::string_view raw) {
  // The length test keeps a lone quote character from counting as both the opening and the closing
  // one.
  if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
    bool double_quoted = raw.front() == '"';
    raw = raw.substr(1, raw.size() - 2);
    if (!double_quoted) return std::string(raw);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // The backslash is skipped and the next character taken as it is, so `a\"b` becomes `a"b`. A
      // backslash at the very end has nothing to escape and is kept.
      if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
      out.push_back(raw[i]);
    }
    return out;
  }
  return std::string(raw);
}

std::optional<std::string> os_release_field(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == text.npos ? std::string_view{} : text.substr(lf + 1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    // Requiring "=" right after the key keeps "VERSION" from matching a "VERSION_ID=" line. The
    // length test comes first so that the index is in range. The first matching line wins.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
      return os_release_value(line.substr(key.size() + 1));
  }
  return std::nullopt;
}

}  // namespace

std::string clean_cpu_name(std::string_view raw) {
  while (!raw.empty() && raw.front() == '\0') raw.remove_prefix(1);
  while (!raw.empty() && raw.back() == '\0') raw.remove_suffix(1);
  while (!raw.empty() && is_space(raw.front())) raw.remove_prefix(1);
  while (!raw.empty() && is_space(raw.back())) raw.remove_suffix(1);
  if (raw.empty()) return "unknown";
  std::string out;
  for (char c : raw) {
    if (is_space(c)) {
      // `out` can't be empty here, because the trimming above guarantees that the first character
      // isn't a space. A run such as space, tab, space thus shrinks to one space.
      if (out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string os_text(std::string_view os_release, std::string_view kernel_release) {
  std::string name = os_release_field(os_release, "NAME").value_or("Linux");
  std::string version = os_release_field(os_release, "VERSION").value_or("");
  return name + " " + version + " (kernel " + std::string(kernel_release) + ")";
}

SystemFacts system_facts() {
  SystemFacts facts;
  facts.cpu = clean_cpu_name(read_cpu_brand());
  facts.logical_cores = read_logical_cores();
  facts.ram_bytes = read_total_memory();
  facts.os = os_text(read_os_release(), read_kernel_release());
  return facts;
}

AppFacts app_facts(std::string browser_version) {
  AppFacts facts;
  facts.system = system_facts();
  facts.version = DURIRA_VERSION;
  // An empty version, as passed when no window exists, leaves the field's default in place.
  if (!browser_version.empty()) facts.browser = std::move(browser_version);
  return facts;
}

std::string system_facts_json(const SystemFacts& facts) {
  nlohmann::ordered_json json;
  json["cpu"] = facts.cpu;
  json["logical_cores"] = facts.logical_cores;
  json["ram_bytes"] = facts.ram_bytes ? nlohmann::ordered_json(*facts.ram_bytes) : nlohmann::ordered_json();
  json["os"] = facts.os;
  // The `replace` handler puts a replacement character where a text isn't valid UTF-8; the default
  // handler would throw. The -1 keeps the output on one line.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string startup_line(const AppFacts& facts) {
  return "Durira " + facts.version + " started on " + facts.system.os + ", Chromium " + facts.browser + ", " +
         std::to_string(facts.system.logical_cores) + " threads";
}

}  // namespace durira::diagnostics
