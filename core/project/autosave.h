// The autosave store: the page's last snapshot of the document and the journal of edits since, in
// .durira/autosave. The texts are kept as sent; only the journal's one-entry-per-line rule and size limit hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/project/project_folder_error.h"

namespace durira {

inline constexpr uint64_t kMaxAutosaveLineBytes = 1048576;
inline constexpr const char* kAutosaveLineBreak = "an autosave line holds one entry, without line breaks";
inline constexpr const char* kAutosaveLineTooLarge = "an autosave line is at most 1048576 bytes";

struct Unsaved {
  std::string snapshot;
  std::string tail;  // empty without a journal
};

// Adds one journal line. A write that fails is cut back off, so the journal never ends in a torn line.
ProjectStatus autosave_append(const std::filesystem::path& root, std::string_view line);
// Replaces the snapshot atomically, then removes the journal that belonged to the old one.
ProjectStatus autosave_snapshot(const std::filesystem::path& root, std::string_view text);
// The snapshot and its journal; none without a snapshot (a stray journal is ignored).
ProjectResult<std::optional<Unsaved>> autosave_read(const std::filesystem::path& root);
// Removes the snapshot, then the journal; missing files are fine.
ProjectStatus autosave_discard(const std::filesystem::path& root);

}  // namespace durira
