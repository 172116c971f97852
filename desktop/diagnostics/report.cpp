/*
 * Turns the page's editor record and the system facts into the text of a diagnostics report.
 * `read_editor_diagnostics` brings either accepted shape of the record down to six pointers, which
 * `read_fields` then checks and copies in a fixed order. `diagnostics_report` writes the result
 * line by line, passing free text through `plain_name` or the log's masking on the way. Reading
 * stops at the first bad value and returns its reason.
 */
#include "desktop/diagnostics/report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "desktop/logging/log_text.h"

namespace durira::diagnostics {
namespace {

using nlohmann::json;

// The order is a contract: `read_fields` picks values by these positions, and the array form of
// the record must follow it too.
constexpr const char* kKeys[] = {"graphics", "projectOpen", "mediaFiles", "tracks", "clips", "lastEdits"};

std::string type_name(const json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "boolean `" + v.dump() + "`";
  // Floats are tested first because `is_number` is true for them as well and would label 1.5 an
  // integer.
  if (v.is_number_float()) return "floating point `" + v.dump() + "`";
  if (v.is_number()) return "integer `" + v.dump() + "`";
  if (v.is_string()) return "string " + v.dump();
  if (v.is_array()) return "a sequence";
  return "a map";
}

Result<std::uint64_t> read_count(const json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // A JSON value built from a signed integer isn't marked unsigned even when it is 5, so it is
  // accepted here. A -1 falls through to the error, and so does 2.0, being a float.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return fail("invalid type: " + type_name(v) + ", expected u64");
}

// Expects six non-null pointers in the order of `kKeys`; the three counts sit at positions 2 to 4.
Result<EditorDiagnostics> read_fields(const json* fields[6]) {
  EditorDiagnostics d;
  if (!fields[0]->is_string()) return fail("invalid type: " + type_name(*fields[0]) + ", expected a string");
  d.graphics = fields[0]->get<std::string>();
  if (!fields[1]->is_boolean()) return fail("invalid type: " + type_name(*fields[1]) + ", expected a boolean");
  d.project_open = fields[1]->get<bool>();
  std::uint64_t* counts[] = {&d.media_files, &d.tracks, &d.clips};
  for (int i = 0; i < 3; ++i) {
    auto count = read_count(*fields[2 + i]);
    if (!count) return fail(count.error());
    *counts[i] = *count;
  }
  const json& edits = *fields[5];
  if (!edits.is_array()) return fail("invalid type: " + type_name(edits) + ", expected a sequence");
  for (const json& e : edits) {
    if (!e.is_string()) return fail("invalid type: " + type_name(e) + ", expected a string");
    d.last_edits.push_back(e.get<std::string>());
  }
  return d;
}

}  // namespace

Result<EditorDiagnostics> read_editor_diagnostics(const json& value) {
  const json* fields[6];
  if (value.is_object()) {
    // Keys outside the list are ignored in an object, while an array must have exactly six
    // elements. The pointers refer into `value`, so nothing is copied until the fields are read.
    for (int i = 0; i < 6; ++i) {
      auto it = value.find(kKeys[i]);
      if (it == value.end()) return fail(std::string("missing field `") + kKeys[i] + "`");
      fields[i] = &*it;
    }
  } else if (value.is_array()) {
    if (value.size() != 6)
      return fail("invalid length " + std::to_string(value.size()) +
                  ", expected struct EditorDiagnostics with 6 elements");
    for (int i = 0; i < 6; ++i) fields[i] = &value[i];
  } else {
    return fail("invalid type: " + type_name(value) + ", expected struct EditorDiagnostics");
  }
  return read_fields(fields);
}

std::string plain_name(std::string_view text, std::size_t limit) {
  std::string out;
  for (char c : text) {
    // The limit counts kept characters, not those read: "a/b c" with limit 3 gives "ab " because
    // the slash takes no room. Each byte of a non-ASCII character is dropped.
    if (out.size() >= limit) break;
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::string_view(" ().+-").find(c) != std::string_view::npos;
    if (keep) out.push_back(c);
  }
  return out;
}

std::string memory_text(const std::optional<std::uint64_t>& ram_bytes) {
  if (!ram_bytes) return "unknown";
  char buf[48];
  // The divisor is 2^30, so 8589934592 bytes print as "8.0 GB".
  std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(*ram_bytes) / 1073741824.0);
  return buf;
}

// Short names go through `plain_name` with a limit of 40, while the system, processor and log
// texts go through `mask_log_text`. The counts and edits appear only with a project open.
std::string diagnostics_report(const AppFacts& facts, const EditorDiagnostics& editor,
                               const std::vector<std::string>& log_lines, std::string_view stamp) {
  using logging::mask_log_text;
  std::string r;
  auto line = [&r](std::string_view text) {
    r += text;
    r += '\n';
  };
  line("Durira diagnostics, " + std::string(stamp));
  line("");
  line("This file holds the app's version, this computer's processor, memory and Linux, how the");
  line("preview draws, the last edits by their kind, and the app's log, which names no file and no");
  line("key. It holds no media, no keys, and no project's words or file names.");
  line("");
  line("Durira: " + plain_name(facts.version, 40));
  line("System: " + mask_log_text(facts.system.os));
  line("Chromium: " + plain_name(facts.browser, 40));
  line("Processor: " + mask_log_text(facts.system.cpu) + " (" + std::to_string(facts.system.logical_cores) +
       " threads)");
  line("Memory: " + memory_text(facts.system.ram_bytes));
  line("");
  line("Preview: " + plain_name(editor.graphics, 40));
  line(std::string("A project open: ") + (editor.project_open ? "yes" : "no"));
  if (editor.project_open) {
    line("Media files: " + std::to_string(editor.media_files));
    line("Tracks: " + std::to_string(editor.tracks));
    line("Clips: " + std::to_string(editor.clips));
    std::string edits;
    // Keeps the last five edits, oldest first: with eight, `from` is 3 and entries 3 to 7 are
    // listed. The size test prevents the unsigned subtraction from wrapping when there are fewer
    // than five.
    std::size_t from = editor.last_edits.size() > 5 ? editor.last_edits.size() - 5 : 0;
    for (std::size_t i = from; i < editor.last_edits.size(); ++i) {
      if (!edits.empty()) edits += ", ";
      edits += plain_name(editor.last_edits[i], 40);
    }
    line("Last edits: " + (editor.last_edits.empty() ? std::string("none") : edits));
  }
  line("");
  line("The log's last " + std::to_string(log_lines.size()) + " lines:");
  for (const std::string& l : log_lines) line(mask_log_text(l));
  return r;
}

std::string default_report_name(std::string_view stamp) {
  // A start of 0 is valid even for an empty stamp, so a short one gives a shorter name instead of
  // an exception.
  return "durira-diagnostics-" + std::string(stamp.substr(0, 10)) + ".txt";
}

}  // namespace durira::diagnostics
