#include "core/project/part_file.h"

#include <utility>

#include "core/project/temporary_names.h"

namespace durira {

namespace fs = std::filesystem;

PartFileError PartFileError::io(const platform::OsError& error) {
  return {Kind::Io, error.disk_full() ? "the drive is full" : error.text()};
}

PartFileError PartFileError::closed() { return {Kind::Closed, "this export is no longer being written"}; }

PartFileError PartFileError::too_large() { return {Kind::TooLarge, "an export cannot be that large"}; }

PartFileError PartFileError::write_failed() {
  return {Kind::WriteFailed, "a write of this export failed, so it cannot be finished"};
}

PartFile::PartFile(platform::UniqueFd handle, fs::path target, fs::path part, bool delete_mark)
    : handle_(std::move(handle)), target_(std::move(target)), part_(std::move(part)), delete_mark_(delete_mark) {}

Result<PartFile, PartFileError> PartFile::create(const fs::path& target) {
  // The name carries the process, so that the leftover of a killed run can be told from a file being written.
  fs::path part = target;
  part += "." + temporary_tag() + ".part";
  // An unnamed file in the target's folder plays the part of a file marked delete-on-close: it gets its name only
  // when finished. Where the file system has no unnamed files, a named part file is used without the mark; it is
  // opened without following a link planted at its name.
  auto unnamed = platform::create_unnamed_in(target.parent_path());
  if (unnamed.ok()) return PartFile(std::move(unnamed).value(), target, std::move(part), true);
  auto named = platform::create_or_truncate(part);
  if (!named.ok()) return fail(PartFileError::io(named.error()));
  return PartFile(std::move(named).value(), target, std::move(part), false);
}

PartFile::PartFile(PartFile&& other) noexcept
    : handle_(std::move(other.handle_)),
      target_(std::move(other.target_)),
      part_(std::move(other.part_)),
      delete_mark_(other.delete_mark_),
      missed_(std::move(other.missed_)),
      state_(std::exchange(other.state_, State::Abandoned)) {}

PartFile& PartFile::operator=(PartFile&& other) noexcept {
  if (this != &other) {
    if (state_ == State::Writing) (void)abandon();
    handle_ = std::move(other.handle_);
    target_ = std::move(other.target_);
    part_ = std::move(other.part_);
    delete_mark_ = other.delete_mark_;
    missed_ = std::move(other.missed_);
    state_ = std::exchange(other.state_, State::Abandoned);
  }
  return *this;
}

PartFile::~PartFile() {
  if (state_ == State::Writing) (void)abandon();
}

Status<PartFileError> PartFile::write_at(uint64_t position, std::string_view bytes) {
  if (state_ != State::Writing) return fail(PartFileError::closed());
  uint64_t end = position + bytes.size();
  if (end < position || end > kMaxPartFileBytes) {
    missed_.emplace_back(position, end < position ? UINT64_MAX : end);
    return fail(PartFileError::too_large());
  }
  if (!handle_.valid()) return fail(PartFileError::closed());
  if (auto written = platform::write_all_at(handle_.get(), position, bytes); !written.ok()) {
    missed_.emplace_back(position, end);
    return fail(PartFileError::io(written.error()));
  }
  // A write that covers a missed one again mends it.
  std::erase_if(missed_, [&](const auto& range) { return position <= range.first && range.second <= end; });
  return Unit{};
}

Result<std::string, PartFileError> PartFile::read_range(uint64_t start, uint64_t end) {
  if (end < start || end - start > kMaxPartFileRead) return fail(PartFileError::too_large());
  size_t length = static_cast<size_t>(end - start);
  if (state_ == State::Finished) {
    auto file = platform::open_for_reading(target_);
    if (!file.ok()) return fail(PartFileError::io(file.error()));
    auto bytes = platform::read_at(file->get(), start, length);
    if (!bytes.ok()) return fail(PartFileError::io(bytes.error()));
    return std::move(bytes).value();
  }
  if (state_ == State::Abandoned || !handle_.valid()) return fail(PartFileError::closed());
  auto bytes = platform::read_at(handle_.get(), start, length);
  if (!bytes.ok()) return fail(PartFileError::io(bytes.error()));
  return std::move(bytes).value();
}

Result<uint64_t, PartFileError> PartFile::size() {
  if (state_ == State::Finished) {
    auto length = platform::file_size(target_);
    if (!length.ok()) return fail(PartFileError::io(length.error()));
    return *length;
  }
  if (state_ == State::Abandoned || !handle_.valid()) return fail(PartFileError::closed());
  auto length = platform::file_size(handle_.get());
  if (!length.ok()) return fail(PartFileError::io(length.error()));
  return *length;
}

Status<PartFileError> PartFile::finish() {
  if (state_ == State::Finished || !handle_.valid()) return fail(PartFileError::closed());
  if (!missed_.empty()) return fail(PartFileError::write_failed());
  // Flushed while it still has no name: a kill during the long flush of a large file leaves nothing behind.
  if (auto flushed = platform::flush(handle_.get()); !flushed.ok()) return fail(PartFileError::io(flushed.error()));
  if (delete_mark_) {
    auto placed = platform::place_unnamed(handle_.get(), part_, target_);
    if (!placed.ok()) {
      if (!placed.error().moved) return fail(PartFileError::io(placed.error().os));
      // It now stands under its part name, which a later abandon deletes.
      delete_mark_ = false;
      handle_.reset();
      return fail(PartFileError::io(placed.error().os));
    }
    delete_mark_ = false;
    handle_.reset();
  } else {
    handle_.reset();
    if (auto moved = platform::move_replacing(part_, target_); !moved.ok()) {
      return fail(PartFileError::io(moved.error()));
    }
  }
  state_ = State::Finished;
  return Unit{};
}

Status<PartFileError> PartFile::abandon() {
  if (state_ == State::Abandoned) return Unit{};
  bool finished = state_ == State::Finished;
  // A file that never got its name vanishes as its handle closes; deleting by name could only hit someone else's.
  bool named = finished || !delete_mark_;
  handle_.reset();
  state_ = State::Abandoned;
  if (!named) return Unit{};
  if (auto removed = platform::remove_file_if_present(finished ? target_ : part_); !removed.ok()) {
    return fail(PartFileError::io(removed.error()));
  }
  return Unit{};
}

}  // namespace durira
