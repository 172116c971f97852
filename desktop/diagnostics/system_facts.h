// Facts about this computer and the program for the log's start-up line and the diagnostics report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace durira::diagnostics {

struct SystemFacts {
  std::string cpu = "unknown";
  std::uint64_t logical_cores = 0;
  std::optional<std::uint64_t> ram_bytes;
  std::string os;
};

struct AppFacts {
  SystemFacts system;
  std::string version;
  std::string browser = "unknown";  // the window's Chromium version, "unknown" until it has answered
};

SystemFacts system_facts();
AppFacts app_facts(std::string browser_version);
std::string system_facts_json(const SystemFacts& facts);

// "Durira {version} started on {os}, Chromium {browser}, {threads} threads".
std::string startup_line(const AppFacts& facts);

// The brand text of a processor as read: NULs, then white space trimmed at both ends, inner runs
// of white space made one space; "unknown" when nothing is left.
std::string clean_cpu_name(std::string_view raw);

// "{NAME} {VERSION} (kernel {release})" from the text of /etc/os-release and the kernel release.
std::string os_text(std::string_view os_release, std::string_view kernel_release);

}  // namespace durira::diagnostics
