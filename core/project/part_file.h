// A staged output file for large files that arrive in pieces: written at byte positions under the target's name
// with ".{pid}-{n}.part" appended, readable while written, and moved onto the target only when finished. Until then it
// has no name on disk, so a crash or an abandoned write leaves nothing that could pass for the finished file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/platform/files.h"

namespace durira {

class PartFileError {
 public:
  enum class Kind { Io, Closed, TooLarge, WriteFailed };

  // "the drive is full" for a full disk or quota, otherwise the system's text.
  static PartFileError io(const platform::OsError& error);
  // "this export is no longer being written"
  static PartFileError closed();
  // "an export cannot be that large"
  static PartFileError too_large();
  // "a write of this export failed, so it cannot be finished"
  static PartFileError write_failed();

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }

 private:
  PartFileError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

inline constexpr uint64_t kMaxPartFileBytes = uint64_t{1} << 40;
inline constexpr uint64_t kMaxPartFileRead = uint64_t{32} << 20;

class PartFile {
 public:
  enum class State { Writing, Finished, Abandoned };

  // Starts an empty staged file for `target`, in the target's folder.
  static Result<PartFile, PartFileError> create(const std::filesystem::path& target);

  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&& other) noexcept;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  // Abandons a file that is still being written.
  ~PartFile();

  // Writes at a position; a gap before it reads back as zero bytes. The file may grow to 1 TiB.
  Status<PartFileError> write_at(uint64_t position, std::string_view bytes);
  // Bytes [start, end), fewer at the end of the file; at most 32 MiB. A finished file is read at its target.
  Result<std::string, PartFileError> read_range(uint64_t start, uint64_t end);
  Result<uint64_t, PartFileError> size();
  // Flushes the file and moves it onto the target, replacing a file there. A file with a missed write (a full
  // drive, a write refused as too large) that no later write covered again is never finished: it would replace
  // the target with a damaged file.
  Status<PartFileError> finish();
  // Deletes the staged file, or the target once finished.
  Status<PartFileError> abandon();

  State state() const { return state_; }
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& part() const { return part_; }
  // Whether the file still disappears by itself when its handle closes.
  bool delete_mark() const { return delete_mark_; }

 private:
  PartFile(platform::UniqueFd handle, std::filesystem::path target, std::filesystem::path part, bool delete_mark);

  platform::UniqueFd handle_;
  std::filesystem::path target_;
  std::filesystem::path part_;
  bool delete_mark_ = false;
  std::vector<std::pair<uint64_t, uint64_t>> missed_;  // [start, end) of writes that failed
  State state_ = State::Writing;
};

}  // namespace durira
