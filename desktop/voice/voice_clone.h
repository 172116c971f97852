// The voice-clone consent record: one line per cloned voice appended to `voice-clones.jsonl` in the
// application data folder, saying whose voice it is. Nothing reads it back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace durira::voice {

inline constexpr std::string_view kConsentFile = "voice-clones.jsonl";

struct CloneRecord {
  std::string account;
  std::string voice_id;
  std::string name;
  std::string consent;   // "own" or "written"
  std::uint64_t at = 0;  // milliseconds since 1970
};

bool consent_known(std::string_view consent);
// The first rule the record breaks, as its sentence.
std::optional<std::string> record_problem(const CloneRecord& record);
// The record's compact JSON line, with its line feed.
std::string record_line(const CloneRecord& record);
// Checks the record, then appends its line to the file in `folder` (created when missing) and
// flushes it to the disk.
Status<> keep_consent(const std::filesystem::path& folder, const CloneRecord& record);

}  // namespace durira::voice
