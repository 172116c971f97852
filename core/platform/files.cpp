/*
 * Wraps Linux file calls so that a failed one comes back as its errno value in a result. A durable
 * save writes into an unnamed file, calls flush on it and then place_unnamed, which links or moves
 * it into place and flushes the folder. place_unnamed does not flush the file's contents, so that
 * call has to come first. The steps that tests can break look first at a per-thread table of fault
 * codes, filled by FaultForTesting.
 */
#include "core/platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

namespace durira::platform {
namespace {

namespace fs = std::filesystem;

// Indexed by FaultForTesting::Step, so a new step needs a new slot. Zero means no fault.
thread_local int fault_codes[4] = {0, 0, 0, 0};

// SIGKILL cannot be caught, so no destructor or cleanup runs, just as in a real kill.
int injected(FaultForTesting::Step step) {
  int code = fault_codes[static_cast<int>(step)];
  if (code == FaultForTesting::kKill) ::kill(::getpid(), SIGKILL);
  return code;
}

// Call it straight after the failed call, before another one can overwrite errno.
OsError last_error() { return OsError{errno}; }

}  // namespace

std::string OsError::text() const {
  char buffer[256];
  // The GNU form of strerror_r may return a fixed string and leave the buffer untouched, so the
  // returned pointer is the one to use.
  const char* message = ::strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

bool OsError::disk_full() const { return code == ENOSPC || code == EDQUOT; }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test, assigning a descriptor to itself would close it.
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

OsResult<UniqueFd> open_for_reading(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(last_error());
  return UniqueFd(fd);
}

OsResult<UniqueFd> create_or_truncate(const fs::path& path) {
  // O_NOFOLLOW guards only the last component; links in the folders before it are followed.
  // Existing contents are gone as soon as this call succeeds.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail(last_error());
  return UniqueFd(fd);
}

OsResult<UniqueFd> create_unnamed_in(const fs::path& folder) {
  if (int code = injected(FaultForTesting::Step::Unnamed)) return fail(OsError{code});
  // An empty folder stands for the current one, which is what parent_path() gives for a bare file
  // name. Some file systems do not support O_TMPFILE, and the call then fails.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return fail(last_error());
  return UniqueFd(fd);
}

namespace {

// Links an unnamed file at `path`; false with errno set when the name is taken or the link fails.
bool link_at(int fd, const fs::path& path) {
  // Linking through /proc needs no privilege; AT_EMPTY_PATH serves where /proc is not mounted.
  std::string source = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is itself a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the open
  // file rather than that entry.
  if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  return errno == ENOENT && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// Links an unnamed file at `path`, first removing whatever name stands there; unlinking a name never touches what
// a link standing there points to.
OsStatus link_over(int fd, const fs::path& path) {
  if (link_at(fd, path)) return Unit{};
  if (errno != EEXIST) return fail(last_error());
  // ENOENT means the name vanished in the meantime, which serves as well. The link is then retried
  // once; if the name is taken again, the caller gets EEXIST.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(last_error());
  if (link_at(fd, path)) return Unit{};
  return fail(last_error());
}

}  // namespace

Result<Unit, PlaceError> place_unnamed(int fd, const fs::path& staging, const fs::path& target) {
  if (link_at(fd, target)) {
    flush_folder(target.parent_path());
    return Unit{};
  }
  // A link cannot replace an existing name but a rename can, and in one step, so the target's name
  // is at no moment absent. For that, `staging` must be on the same file system as `target`.
  if (errno != EEXIST) return fail(PlaceError{false, last_error()});
  if (auto linked = link_over(fd, staging); !linked.ok()) return fail(PlaceError{false, linked.error()});
  if (auto moved = move_replacing(staging, target); !moved.ok()) return fail(PlaceError{true, moved.error()});
  return Unit{};
}

// One call may write fewer bytes than asked: if 4 of 10 arrive, the next call writes 6 at position
// + 4. The descriptor's own offset does not move. After a failure, part of the bytes may already
// be written.
OsStatus write_all_at(int fd, uint64_t position, std::string_view bytes) {
  if (int code = injected(FaultForTesting::Step::Write)) return fail(OsError{code});
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(position + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    done += static_cast<size_t>(n);
  }
  return Unit{};
}

// Like write_all_at, but starts at the descriptor's current offset and advances it.
OsStatus write_all(int fd, std::string_view bytes) {
  if (int code = injected(FaultForTesting::Step::Write)) return fail(OsError{code});
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    done += static_cast<size_t>(n);
  }
  return Unit{};
}

OsResult<std::string> read_at(int fd, uint64_t position, size_t length) {
  std::string bytes(length, '\0');
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd, bytes.data() + done, length - done, static_cast<off_t>(position + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    // End of file: the result is cut to what arrived, so a position past the end gives an empty
    // string and no error.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

OsResult<uint64_t> file_size(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(last_error());
  return static_cast<uint64_t>(st.st_size);
}

OsResult<uint64_t> file_size(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return fail(last_error());
  return static_cast<uint64_t>(st.st_size);
}

Result<std::string, BoundedReadError> read_whole_file(const fs::path& path, uint64_t limit) {
  using Step = BoundedReadError::Step;
  auto file = open_for_reading(path);
  if (!file.ok()) return fail(BoundedReadError{Step::Open, file.error()});
  return read_whole(file->get(), limit);
}

Result<std::string, BoundedReadError> read_whole(int fd, uint64_t limit) {
  using Step = BoundedReadError::Step;
  auto length = file_size(fd);
  if (!length.ok()) return fail(BoundedReadError{Step::Read, length.error()});
  if (*length > limit) return fail(BoundedReadError{Step::TooLarge, {}, *length});
  // Sized for what the file holds now; a file that grows meanwhile is read on only until it passes the limit.
  std::string bytes;
  // The extra byte proves the end of the file. With 10 bytes and a limit of 100, 11 are asked for
  // and 10 arrive, so the read is complete. If 11 do arrive the file has grown, and the next goal
  // is min(101, 22) = 22.
  uint64_t want = *length + 1;
  while (true) {
    auto piece = read_at(fd, bytes.size(), static_cast<size_t>(want - bytes.size()));
    if (!piece.ok()) return fail(BoundedReadError{Step::Read, piece.error()});
    bool short_read = piece->size() < want - bytes.size();
    bytes += *piece;
    if (short_read || bytes.size() > limit) break;
    want = std::min<uint64_t>(limit + 1, bytes.size() * 2);
  }
  if (bytes.size() > limit) return fail(BoundedReadError{Step::TooLarge, {}, bytes.size()});
  return bytes;
}

OsStatus flush(int fd) {
  if (int code = injected(FaultForTesting::Step::Flush)) return fail(OsError{code});
  if (::fsync(fd) != 0) return fail(last_error());
  return Unit{};
}

// Flushing a file does not by itself make its name durable; the folder that holds the entry needs
// its own fsync.
void flush_folder(const fs::path& folder) {
  UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

OsStatus move_replacing(const fs::path& from, const fs::path& to) {
  if (int code = injected(FaultForTesting::Step::Move)) return fail(OsError{code});
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(last_error());
  flush_folder(to.parent_path());
  return Unit{};
}

OsStatus remove_file_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(last_error());
  return Unit{};
}

// Walks the path one component at a time, keeping in `done` the part already free of links. For
// /a/link/../x with link pointing to /b/c, the walk reaches /b/c, steps up to /b and ends at /b/x,
// where cutting ".." out of the text would give /a/x. A relative argument would be read as
// starting at the root.
OsResult<fs::path> resolve_links(const fs::path& absolute) {
  // Components still to walk, the next one last.
  std::vector<std::string> pending;
  auto push_reversed = [&](const fs::path& p) {
    std::vector<std::string> parts;
    for (const auto& part : p.relative_path()) parts.push_back(part.string());
    // Reversed so that pop_back takes the first component next; a link's own components go on top
    // and are walked before the rest of the path.
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  push_reversed(absolute);

  fs::path done = "/";
  bool missing = false;  // once a component does not exist, the rest is taken as written
  int links = 0;
  while (!pending.empty()) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      done = done.parent_path();
      continue;
    }
    fs::path next = done / name;
    if (missing) {
      done = std::move(next);
      continue;
    }
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) return fail(last_error());
      missing = true;
      done = std::move(next);
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      done = std::move(next);
      continue;
    }
    // Ends link cycles such as a to b to a.
    if (++links > 40) return fail(OsError{ELOOP});
    // Some links, such as those in /proc, report a length of 0, hence the spare 256 bytes.
    // readlink adds no terminator, so the string is cut to the returned count.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
    if (n < 0) return fail(last_error());
    target.resize(static_cast<size_t>(n));
    fs::path target_path(target);
    // A relative target goes on from `done`, which is still the folder that holds the link.
    if (target_path.is_absolute()) done = "/";
    push_reversed(target_path);
  }
  return done;
}

std::optional<uint64_t> free_space(const fs::path& folder) {
  struct statvfs st;
  if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  // f_bavail leaves out the blocks reserved for the superuser and is counted in units of f_frsize.
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

FaultForTesting::FaultForTesting(Step step, int code) : step_(step) { fault_codes[static_cast<int>(step)] = code; }
// Sets zero rather than the earlier code, so an inner fault for the same step also ends the outer
// one. It must be destroyed on the thread that created it.
FaultForTesting::~FaultForTesting() { fault_codes[static_cast<int>(step_)] = 0; }

}  // namespace durira::platform
