// The rotating log file: durira.log, durira.1.log and durira.2.log in one folder, under one lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace durira::logging {

inline constexpr std::uint64_t kLogLimit = 1048576;
inline constexpr std::size_t kLineLimit = 2000;

// One finished log line: "{stamp} {pid} {LEVEL} {masked one-line text}\n".
std::string format_line(std::string_view stamp, long pid, int level, std::string_view text);

// Reads the log's last lines from the files of `folder`, newest file last; the caller holds the lock.
std::vector<std::string> read_tail(const std::filesystem::path& folder, std::size_t count);

class LogFile {
 public:
  explicit LogFile(std::filesystem::path folder, std::uint64_t limit = kLogLimit);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Appends a finished line, rotating first when it would take the file past the limit.
  void append(std::string_view line);
  std::vector<std::string> tail(std::size_t count);
  const std::filesystem::path& folder() const { return folder_; }

 private:
  bool open_locked();
  bool rotate_locked();
  void close_locked();

  std::filesystem::path folder_;
  std::uint64_t limit_;
  std::mutex lock_;
  int fd_ = -1;
};

}  // namespace durira::logging
