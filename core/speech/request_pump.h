// The thread that reads a worker's request lines from a descriptor and hands them to its request
// loop through a channel.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace durira::speech {

class RequestChannel {
 public:
  void send(std::string line);
  void close();
  // The next line, or nothing when the channel closed or the wait ran out.
  std::optional<std::string> receive(std::chrono::milliseconds wait);
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> lines_;
  bool closed_ = false;
};

// Reads lines through an 8192-byte buffer; each goes to the channel without its "\n" (and a "\r"
// before it). End of input, a read error or bytes that are not UTF-8 close the channel.
void worker_request_pump(int fd, RequestChannel& channel);

}  // namespace durira::speech
