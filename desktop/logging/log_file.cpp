/*
 * Formats log lines, appends them to a size-limited file and reads the last ones back. An append
 * opens the file if needed, measures it, rotates when the line would not fit, then writes; a
 * failure at any of these steps drops the line. LogFile takes its lock in append and tail, and the
 * helpers ending in _locked rely on that.
 */
#include "desktop/logging/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "desktop/logging/log_text.h"

namespace durira::logging {
namespace {

constexpr std::size_t kTailWindow = 262144;
// Newest first. Rotation renames each entry to the one after it, and read_tail walks the list in
// this order, so the order matters to both.
constexpr const char* kNames[] = {"durira.log", "durira.1.log", "durira.2.log"};

int open_append(const std::filesystem::path& file) {
  return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// The lines of one log file; at most its last 256 KiB, starting at a whole line.
std::vector<std::string> file_lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  auto fd = platform::open_for_reading(file);
  if (!fd) return lines;
  auto size = platform::file_size(fd->get());
  if (!size) return lines;
  std::uint64_t from = *size > kTailWindow ? *size - kTailWindow : 0;
  auto data = platform::read_at(fd->get(), from, std::size_t(*size - from));
  if (!data) return lines;
  std::string_view text = *data;
  // A window that starts inside the file usually starts inside a line, so everything up to the
  // first line feed is dropped. Without a line feed there is no whole line to return.
  if (from > 0) {
    std::size_t lf = text.find('\n');
    if (lf == text.npos) return lines;
    text.remove_prefix(lf + 1);
  }
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (lf != text.npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(utf8::repair(line));
    if (lf == text.npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

}  // namespace

std::string format_line(std::string_view stamp, long pid, int level, std::string_view text) {
  std::string line(stamp);
  line += ' ';
  line += std::to_string(pid);
  line += ' ';
  line += level_word(level);
  line += ' ';
  // Cutting comes before masking, so the limit counts the original characters; a short path such
  // as "/x" can still grow to "[path]" afterwards.
  line += mask_log_text(one_line(text, kLineLimit));
  line += '\n';
  return line;
}

std::vector<std::string> read_tail(const std::filesystem::path& folder, std::size_t count) {
  std::vector<std::string> collected;
  for (const char* name : kNames) {
    // Older files are not opened once the newer ones hold enough lines.
    if (collected.size() >= count) break;
    std::vector<std::string> lines = file_lines(folder / name);
    // The file just read is older than what is collected, so its lines go in front.
    lines.insert(lines.end(), std::make_move_iterator(collected.begin()), std::make_move_iterator(collected.end()));
    collected = std::move(lines);
  }
  if (collected.size() > count) collected.erase(collected.begin(), collected.end() - static_cast<long>(count));
  return collected;
}

LogFile::LogFile(std::filesystem::path folder, std::uint64_t limit) : folder_(std::move(folder)), limit_(limit) {}

LogFile::~LogFile() { close_locked(); }

void LogFile::close_locked() {
  if (fd_ >= 0) ::close(fd_);
  // The -1 makes the next open_locked open the file again and a second close do nothing.
  fd_ = -1;
}

bool LogFile::open_locked() {
  if (fd_ >= 0) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return false;
  fd_ = open_append(folder_ / kNames[0]);
  return fd_ >= 0;
}

bool LogFile::rotate_locked() {
  close_locked();
  std::error_code ec;
  // The error is ignored here because a leftover that blocks rotation makes the rename onto it
  // fail below.
  std::filesystem::remove(folder_ / kNames[2], ec);
  // durira.1.log must move before durira.log takes its name, or its content would be overwritten.
  // An early return leaves fd_ at -1, so the next append reopens durira.log and tries again.
  for (int from : {1, 0}) {
    auto source = folder_ / kNames[from];
    if (::access(source.c_str(), F_OK) == 0 && ::rename(source.c_str(), (folder_ / kNames[from + 1]).c_str()) != 0)
      return false;
  }
  fd_ = open_append(folder_ / kNames[0]);
  return fd_ >= 0;
}

void LogFile::append(std::string_view line) {
  std::lock_guard guard(lock_);
  if (!open_locked()) return;
  // The size is asked of the file itself, so lines from earlier runs count too.
  auto size = platform::file_size(fd_);
  if (!size) return;
  // Reaching the limit exactly is allowed. A line longer than the limit is still written, at the
  // start of a new file.
  if (*size + line.size() > limit_ && !rotate_locked()) return;
  (void)platform::write_all(fd_, line);  // a line that cannot be written is dropped
}

std::vector<std::string> LogFile::tail(std::size_t count) {
  std::lock_guard guard(lock_);
  return read_tail(folder_, count);
}

}  // namespace durira::logging
