// The diagnostics report: a plain text for support that names no file, key or project word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/result.h"
#include "desktop/diagnostics/system_facts.h"

namespace durira::diagnostics {

struct EditorDiagnostics {
  std::string graphics;
  bool project_open = false;
  std::uint64_t media_files = 0;
  std::uint64_t tracks = 0;
  std::uint64_t clips = 0;
  std::vector<std::string> last_edits;
};

// Reads the page's record, as an object with every key or as an array of the six values in order.
// The error is the reason alone ("missing field `tracks`"); the caller says which argument it was.
Result<EditorDiagnostics> read_editor_diagnostics(const nlohmann::json& value);

// Keeps only ASCII letters, digits and " ().+-", at most `limit` of them.
std::string plain_name(std::string_view text, std::size_t limit);

// "16.0 GB" from the byte count, "unknown" without one.
std::string memory_text(const std::optional<std::uint64_t>& ram_bytes);

std::string diagnostics_report(const AppFacts& facts, const EditorDiagnostics& editor,
                               const std::vector<std::string>& log_lines, std::string_view stamp);

// "durira-diagnostics-YYYY-MM-DD.txt" from a log time stamp.
std::string default_report_name(std::string_view stamp);

}  // namespace durira::diagnostics
