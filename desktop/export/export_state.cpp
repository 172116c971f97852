/*
 * Follows an export from the choice of its name to the finished file. `reserve` holds the path
 * under a case-folded key, `add` swaps that hold for an entry with the staged file, and the calls
 * by id work on the entry until `discard` or `forget` removes it. `lock_` is held during file work
 * as well, so a long write makes calls on other exports wait. The last folder has a lock of its
 * own and can be asked for meanwhile.
 */
#include "desktop/export/export_state.h"

#include <sys/stat.h>
#include <unicode/ustring.h>

#include <utility>

#include "core/project/project_paths.h"

namespace durira::exports {

namespace fs = std::filesystem;

Reservation::~Reservation() {
  // A reservation that was moved from, or that `add` has used, has no owner and nothing to
  // release. Otherwise the lock is taken here, so a live reservation must not be dropped by code
  // that already holds it.
  if (!owner_) return;
  std::lock_guard hold(owner_->lock_);
  owner_->reserved_.erase(key_);
}

std::string Exports::path_key(const fs::path& path) {
  // Full Unicode lower-casing of the path's text, invalid bytes replaced, after its "." and ".." are resolved.
  std::string text = path_text(path.lexically_normal());
  // UTF-16 needs at most one unit for each UTF-8 byte, so this size is enough. A buffer filled to
  // the end gives only a warning, which U_FAILURE does not count.
  std::u16string wide(text.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  // If a conversion fails, the key is the text as it stands, and such paths are then compared with
  // regard to case.
  if (U_FAILURE(status)) return text;
  wide.resize(static_cast<size_t>(length));
  // Lower-casing can lengthen text: `İ` becomes an `i` and a combining dot, two units for one.
  std::u16string lowered(wide.size() * 3 + 1, u'\0');
  status = U_ZERO_ERROR;
  length = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), wide.data(),
                        static_cast<int32_t>(wide.size()), "", &status);
  if (U_FAILURE(status)) return text;
  // One UTF-16 unit takes at most three bytes in UTF-8.
  std::string key(static_cast<size_t>(length) * 3 + 1, '\0');
  int32_t bytes = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(key.data(), static_cast<int32_t>(key.size()), &bytes, lowered.data(), length, &status);
  if (U_FAILURE(status)) return text;
  key.resize(static_cast<size_t>(bytes));
  return key;
}

Result<Reservation> Exports::reserve(const fs::path& target) {
  std::string key = path_key(target);
  std::lock_guard hold(lock_);
  bool writing = reserved_.count(key) > 0;
  // Only entries still writing block a path. A finished one may stay listed while the same name is
  // exported again.
  for (const auto& [id, entry] : open_)
    if (entry.key == key && entry.file.state() == PartFile::State::Writing) writing = true;
  if (writing) return fail(path_text(target) + std::string(kExportedAlready));
  reserved_.insert(key);
  return Reservation(this, std::move(key));
}

uint32_t Exports::add(Reservation reservation, PartFile file) {
  std::lock_guard hold(lock_);
  // `fetch_add` returns the value before the addition, so the first id is 0 + 1.
  uint32_t id = counter_.fetch_add(1) + 1;
  std::string key = std::move(reservation.key_);
  // The reserved key goes and the entry comes under one lock, so no other `reserve` finds the path
  // free in between.
  reserved_.erase(key);
  // The destructor runs once this lock is released; without an owner it leaves the reserved set
  // alone.
  reservation.owner_ = nullptr;
  open_.insert_or_assign(id, Entry{std::move(file), std::move(key), std::nullopt});
  return id;
}

Status<> Exports::write(uint32_t id, uint64_t position, std::string_view bytes) {
  std::lock_guard hold(lock_);
  auto found = open_.find(id);
  if (found == open_.end()) return fail(std::string(kNoSuchExport));
  if (auto written = found->second.file.write_at(position, bytes); !written) return fail(written.error().text());
  return ok();
}

Result<std::string> Exports::read(uint32_t id, uint64_t start, uint64_t end) {
  std::lock_guard hold(lock_);
  auto found = open_.find(id);
  if (found == open_.end()) return fail(std::string(kNoSuchExport));
  auto bytes = found->second.file.read_range(start, end);
  if (!bytes) return fail(bytes.error().text());
  return std::move(bytes).value();
}

Result<uint64_t> Exports::size(uint32_t id) {
  std::lock_guard hold(lock_);
  auto found = open_.find(id);
  if (found == open_.end()) return fail(std::string(kNoSuchExport));
  auto length = found->second.file.size();
  if (!length) return fail(length.error().text());
  return *length;
}

Status<> Exports::finish(uint32_t id) {
  std::lock_guard hold(lock_);
  auto found = open_.find(id);
  if (found == open_.end()) return fail(std::string(kNoSuchExport));
  Entry& entry = found->second;
  // A second finish of the same export ends here with the error for a closed file.
  if (entry.file.state() != PartFile::State::Writing) return fail(PartFileError::closed().text());
  if (auto finished = entry.file.finish(); !finished) return fail(finished.error().text());
  struct stat facts {};
  // `lstat` looks at the name itself and does not follow a link. If it fails, `finished_as` stays
  // empty, and a later discard leaves the file in place.
  if (::lstat(entry.file.target().c_str(), &facts) == 0) entry.finished_as = FileIdentity{facts.st_dev, facts.st_ino};
  return ok();
}

Status<> Exports::discard(uint32_t id) {
  std::unique_lock hold(lock_);
  auto found = open_.find(id);
  if (found == open_.end()) return ok();
  // The entry leaves the map before anything is deleted, so the id is gone even if the deletion
  // fails, and a repeated discard reports success.
  Entry entry = std::move(found->second);
  open_.erase(found);
  if (entry.file.state() == PartFile::State::Finished) {
    // Another export may have finished onto the same name since, or the user replaced the file: then the file is
    // no longer this export's and stays. The lock keeps our own finishes out until the deletion is done.
    struct stat facts {};
    // Say this export finished as inode 10 and a newer one then put inode 11 under the same name:
    // 11 is not 10, so the file stays and the discard still succeeds.
    bool ours = entry.finished_as && ::lstat(entry.file.target().c_str(), &facts) == 0 &&
                facts.st_dev == entry.finished_as->device && facts.st_ino == entry.finished_as->inode;
    if (!ours) return ok();
    if (auto removed = entry.file.abandon(); !removed) return fail(removed.error().text());
    return ok();
  }
  // A staged file belongs to this entry alone, which no other call can reach any more, so the
  // deletion need not keep other exports waiting.
  hold.unlock();
  if (auto removed = entry.file.abandon(); !removed) return fail(removed.error().text());
  return ok();
}

void Exports::forget(uint32_t id) {
  std::lock_guard hold(lock_);
  // Destroying the entry is what drops a staged file; an unknown id erases nothing.
  open_.erase(id);
}

Result<fs::path> Exports::target(uint32_t id) {
  std::lock_guard hold(lock_);
  auto found = open_.find(id);
  if (found == open_.end()) return fail(std::string(kNoSuchExport));
  return found->second.file.target();
}

std::optional<fs::path> Exports::last_folder() {
  std::lock_guard hold(folder_lock_);
  return last_folder_;
}

void Exports::set_last_folder(fs::path folder) {
  std::lock_guard hold(folder_lock_);
  last_folder_ = std::move(folder);
}

}  // namespace durira::exports
