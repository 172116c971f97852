/*
 * Splits bytes from a descriptor into lines and queues them for another thread. The queue is
 * guarded by a mutex, and closing it leaves lines already queued readable.
 */
#include "core/speech/request_pump.h"

#include <unistd.h>

#include <cerrno>

#include "core/base/utf8.h"

namespace durira::speech {

void RequestChannel::send(std::string line) {
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  changed_.notify_one();
}

void RequestChannel::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool RequestChannel::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::optional<std::string> RequestChannel::receive(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wake-ups. Queued lines win over closing, and since a
  // timeout also gives nothing, callers need closed() to tell the two apart.
  changed_.wait_for(lock, wait, [&] { return !lines_.empty() || closed_; });
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

void worker_request_pump(int fd, RequestChannel& channel) {
  char buffer[8192];
  // Kept across reads, so a line or UTF-8 character split between two buffers is joined before it
  // is checked.
  std::string line;
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bool bad = false;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        line += buffer[i];
        continue;
      }
      if (line.ends_with('\r')) line.pop_back();
      if (!utf8::is_valid(line)) {
        bad = true;
        break;
      }
      channel.send(std::move(line));
      // A moved-from string has an unspecified value, so it is emptied explicitly.
      line.clear();
    }
    if (bad) {
      channel.close();
      return;
    }
  }
  // The last line may end without a line feed.
  if (line.ends_with('\r')) line.pop_back();
  if (!line.empty() && utf8::is_valid(line)) channel.send(std::move(line));
  channel.close();
}

}  // namespace durira::speech
