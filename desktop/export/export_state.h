// The `Exports` state: every export's staged file by id, the folder of the last export and the id counter.
// Invariants:
//  1. No two exports that are still writing name the same target (case-folded text): `reserve` refuses a path that
//     an unfinished export or another reservation holds, under the map's lock, and `add` turns the reservation into
//     the export in the same lock, so two choices made at once cannot both pass.
//  2. `discard` deletes a finished export's file only while that file is still the one its finish made (same device
//     and inode), checked and deleted under the map's lock so that no finish of ours moves a new file in between.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/project/part_file.h"

namespace durira::exports {

inline constexpr std::string_view kNoSuchExport = "there is no such export";
inline constexpr std::string_view kExportedAlready = " is being exported already: choose another name";

class Exports;

// A chosen path held against other choices until its staged file is open; released when dropped unused.
class Reservation {
 public:
  Reservation(Reservation&& other) noexcept
      : owner_(std::exchange(other.owner_, nullptr)), key_(std::move(other.key_)) {}
  Reservation& operator=(Reservation&&) = delete;
  ~Reservation();

 private:
  friend class Exports;
  Reservation(Exports* owner, std::string key) : owner_(owner), key_(std::move(key)) {}
  Exports* owner_;
  std::string key_;
};

class Exports {
 public:
  // Holds `target` for a new export, or the duplicate sentence when an unfinished export writes it.
  Result<Reservation> reserve(const std::filesystem::path& target);
  // Registers the opened staged file under the next id (1 for the first export of the run).
  uint32_t add(Reservation reservation, PartFile file);

  Status<> write(uint32_t id, uint64_t position, std::string_view bytes);
  Result<std::string> read(uint32_t id, uint64_t start, uint64_t end);
  Result<uint64_t> size(uint32_t id);
  Status<> finish(uint32_t id);
  // Removes the export and deletes its file; an unknown id is success.
  Status<> discard(uint32_t id);
  // Removes the export; a finished file stays, a staged one goes. Never fails.
  void forget(uint32_t id);
  // The export's final name, finished or not.
  Result<std::filesystem::path> target(uint32_t id);

  std::optional<std::filesystem::path> last_folder();
  void set_last_folder(std::filesystem::path folder);

  // The key two paths share when they name one export target.
  static std::string path_key(const std::filesystem::path& path);

 private:
  friend class Reservation;
  struct FileIdentity {
    dev_t device;
    ino_t inode;
  };
  struct Entry {
    PartFile file;
    std::string key;
    std::optional<FileIdentity> finished_as;
  };

  std::mutex lock_;
  std::map<uint32_t, Entry> open_;  // guarded by lock_
  std::set<std::string> reserved_;  // guarded by lock_
  std::mutex folder_lock_;
  std::optional<std::filesystem::path> last_folder_;  // guarded by folder_lock_
  std::atomic<uint32_t> counter_{0};
};

}  // namespace durira::exports
