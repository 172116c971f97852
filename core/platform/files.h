// The Linux file calls the project store is built on: descriptors, unnamed files that stay invisible until
// linked, writes at positions, flushes of files and folders, moves, link-aware path resolution, free space.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace durira::platform {

// A failed system call, by its errno value.
struct OsError {
  int code = 0;
  // The system's description and the code, as in "No such file or directory (os error 2)".
  std::string text() const;
  // The drive or the user's quota is full.
  bool disk_full() const;
};

template <class T>
using OsResult = Result<T, OsError>;
using OsStatus = Status<OsError>;

// An open file descriptor, closed when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

// Opens an existing file for reading, following links.
OsResult<UniqueFd> open_for_reading(const std::filesystem::path& path);
// Creates a file for reading and writing, or empties an existing one; refuses a link at the name.
OsResult<UniqueFd> create_or_truncate(const std::filesystem::path& path);
// Creates an unnamed file in a folder; it disappears when its descriptor closes unless it is linked first.
OsResult<UniqueFd> create_unnamed_in(const std::filesystem::path& folder);
// Puts an unnamed file at `target`, replacing what stands there (a file or a link, never followed). While the
// target's name is free the file is linked straight to it; otherwise it is linked as `staging` and moved over the
// target, so that it has a name of its own only between that link and the move. `moved` tells a failed move (the
// file then stands at `staging`) from a failed link (it is still unnamed).
struct PlaceError {
  bool moved = false;
  OsError os;
};
Result<Unit, PlaceError> place_unnamed(int fd, const std::filesystem::path& staging,
                                       const std::filesystem::path& target);

OsStatus write_all_at(int fd, uint64_t position, std::string_view bytes);
OsStatus write_all(int fd, std::string_view bytes);
// Reads up to `length` bytes at `position`, fewer only at the end of the file.
OsResult<std::string> read_at(int fd, uint64_t position, size_t length);
OsResult<uint64_t> file_size(int fd);
// Length of the file at `path`, following links.
OsResult<uint64_t> file_size(const std::filesystem::path& path);
// Flushes the file's data and metadata to the disk.
OsStatus flush(int fd);

// A whole file read under a size bound.
struct BoundedReadError {
  enum class Step { Open, Read, TooLarge } step;
  OsError os;         // for Open and Read
  uint64_t size = 0;  // for TooLarge: the length seen, or the bytes that arrived when the file grew
};
// Reads the file at `path`, refusing one longer than `limit` bytes before reading it, and reading never more
// than `limit` + 1 bytes in case it grows meanwhile.
Result<std::string, BoundedReadError> read_whole_file(const std::filesystem::path& path, uint64_t limit);
// The same for a file already open, read from its start.
Result<std::string, BoundedReadError> read_whole(int fd, uint64_t limit);

// Flushes a folder's entries after a rename or link in it; best effort, since the file itself is already in place.
void flush_folder(const std::filesystem::path& folder);

// Moves `from` onto `to`, replacing a file there, then flushes the folder of `to` so the move is durable.
OsStatus move_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Deletes a file; a name that is already gone counts as success.
OsStatus remove_file_if_present(const std::filesystem::path& path);

// The path with every link resolved and "." and ".." applied, as far as it exists; the part that does not exist
// yet is appended as written. Dangling links are followed by their text, so the result is where a file created
// at `path` would really land.
OsResult<std::filesystem::path> resolve_links(const std::filesystem::path& absolute);

// Bytes free for the calling user on the volume that holds `folder`.
std::optional<uint64_t> free_space(const std::filesystem::path& folder);

// Makes every write, flush, move or unnamed-file creation of this thread fail with `code` while it lives, or with
// `kKill` ends the process at that step as a kill there would. Tests only.
class FaultForTesting {
 public:
  enum class Step { Write, Flush, Move, Unnamed };
  static constexpr int kKill = -1;
  FaultForTesting(Step step, int code);
  ~FaultForTesting();
  FaultForTesting(const FaultForTesting&) = delete;
  FaultForTesting& operator=(const FaultForTesting&) = delete;

 private:
  Step step_;
};

}  // namespace durira::platform
