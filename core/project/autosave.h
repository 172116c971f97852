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
// The most of a journal handed back; the lines past it are left out, as a torn line would be.
inline constexpr uint64_t kMaxAutosaveTailBytes = uint64_t{256} << 20;

struct Unsaved {
  std::string snapshot;
  std::string tail;  // empty without a journal
};

// Adds one journal line. A write that fails is cut back off, so the journal never ends in a torn line.
ProjectStatus autosave_append(const std::filesystem::path& root, std::string_view line);
// Replaces the snapshot atomically, then removes the journal that belonged to the old one.
ProjectStatus autosave_snapshot(const std::filesystem::path& root, std::string_view text);
// The snapshot and its journal; none without a snapshot (a stray journal is ignored). Only the journal's whole
// lines are handed back: a last line cut by a crash is left out whatever its bytes, a journal of any size is read
// up to kMaxAutosaveTailBytes, and bytes that are not UTF-8 are replaced, so the journal never stops an open.
ProjectResult<std::optional<Unsaved>> autosave_read(const std::filesystem::path& root);

// The whole lines of a journal's bytes, as text.
std::string whole_journal_lines(std::string_view bytes);
// Removes the snapshot, then the journal; missing files are fine.
ProjectStatus autosave_discard(const std::filesystem::path& root);

}  // namespace durira
