/*
 * Sends numbered JSON requests down one descriptor and matches them with the answers that come
 * back on another. send files the reply under a fresh id in pending_ and writes the frame; a
 * reader thread started by the constructor splits the incoming bytes, then hands answers to the
 * filed reply and events to on_event_. One mutex guards the state both sides share and is released
 * before replies run, so a reply may send again. The destructor wakes the reader through a pipe of
 * its own.
 */
#include "desktop/host/devtools_pipe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <tuple>

#include "core/platform/files.h"
#include "desktop/host/child_process.h"

namespace durira::host {

std::vector<std::string> FrameSplitter::feed(std::string_view bytes) {
  std::vector<std::string> frames;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\0') continue;
    // Bytes without a terminator wait in pending_ for a later feed: "ab" returns nothing, then
    // "c", NUL, "d" returns "abc" and keeps "d".
    pending_.append(bytes.substr(start, i - start));
    frames.push_back(std::move(pending_));
    // A moved-from string has no specified content, so it is emptied before the next message.
    pending_.clear();
    start = i + 1;
  }
  pending_.append(bytes.substr(start));
  return frames;
}

DevToolsPipe::DevToolsPipe(int to_browser, int from_browser, EventHandler on_event, std::function<void()> on_closed)
    : to_browser_(to_browser),
      from_browser_(from_browser),
      on_event_(std::move(on_event)),
      on_closed_(std::move(on_closed)) {
  auto wake = make_pipe();
  if (wake) {
    wake_read_ = wake->read.release();
    wake_write_ = wake->write.release();
  }
  // Started last, since read_loop uses the wake descriptors without a lock.
  reader_ = std::thread([this] { read_loop(); });
}

DevToolsPipe::~DevToolsPipe() {
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    if (to_browser_ >= 0) ::close(to_browser_);
    to_browser_ = -1;
  }
  // Closing the sending side does not wake the reader's poll. This byte does, and it tells the
  // loop that the end came from here, so on_closed_ is not called.
  if (wake_write_ >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_write_, &byte, 1);
  }
  if (reader_.joinable()) {
    if (reader_.get_id() == std::this_thread::get_id())
      reader_.detach();
    else
      reader_.join();
  }
  ::close(from_browser_);
  if (wake_read_ >= 0) ::close(wake_read_);
  if (wake_write_ >= 0) ::close(wake_write_);
}

void DevToolsPipe::send(const std::string& method, Json params, const std::string& session, Reply reply) {
  std::unique_lock guard(lock_);
  if (closed_) {
    guard.unlock();
    if (reply) reply(fail(kPipeClosed));
    return;
  }
  long id = next_id_++;
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  // Invalid UTF-8 is replaced instead of throwing. JSON escapes a NUL inside a string, so the one
  // added below can only end the message.
  std::string frame = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  frame.push_back('\0');
  if (reply) pending_.emplace(id, std::move(reply));
  // Written under the lock, so frames from several threads never interleave. After a failure the
  // entry is missing only when the caller passed no reply.
  if (!platform::write_all(to_browser_, frame)) {
    auto it = pending_.find(id);
    Reply failed = it == pending_.end() ? Reply{} : std::move(it->second);
    if (it != pending_.end()) pending_.erase(it);
    guard.unlock();
    if (failed) failed(fail(kPipeClosed));
  }
}

Result<DevToolsPipe::Json> DevToolsPipe::call(const std::string& method, Json params, const std::string& session,
                                              std::chrono::milliseconds timeout) {
  // Shared with the reply, because after a timeout the entry stays in pending_ and a late answer
  // still sets this promise.
  auto promise = std::make_shared<std::promise<Result<Json>>>();
  auto future = promise->get_future();
  send(method, std::move(params), session, [promise](Result<Json> r) { promise->set_value(std::move(r)); });
  if (future.wait_for(timeout) != std::future_status::ready)
    return fail("the browser did not answer " + method + " in time");
  return future.get();
}

bool DevToolsPipe::closed() {
  std::lock_guard guard(lock_);
  return closed_;
}

bool DevToolsPipe::answered() {
  std::lock_guard guard(lock_);
  return answered_;
}

void DevToolsPipe::fail_pending(const std::string& why) {
  std::map<long, Reply> pending;
  {
    std::lock_guard guard(lock_);
    // Closing and emptying under one lock leaves no gap: a later send sees closed_ and fails its
    // own reply.
    closed_ = true;
    pending.swap(pending_);
  }
  for (auto& [id, reply] : pending) reply(fail(why));
}

void DevToolsPipe::read_loop() {
  FrameSplitter splitter;
  char buf[65536];
  bool woken = false;
  while (true) {
    pollfd fds[2] = {{from_browser_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (::poll(fds, wake_read_ >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) {
      woken = true;
      break;
    }
    ssize_t n = ::read(from_browser_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (std::string& frame : splitter.feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
      Json message = Json::parse(frame, nullptr, false);
      if (!message.is_object()) continue;
      if (message.contains("id")) {
        Reply reply;
        {
          std::lock_guard guard(lock_);
          answered_ = true;
          auto it = pending_.find(message["id"].get<long>());
          // Answers to calls sent without a reply end here, after having counted for answered_.
          if (it == pending_.end()) continue;
          reply = std::move(it->second);
          pending_.erase(it);
        }
        if (message.contains("error"))
          reply(fail(message["error"].value("message", std::string("the browser refused the call"))));
        else
          reply(message.value("result", Json::object()));
      } else if (message.contains("method") && on_event_) {
        on_event_(message["method"].get<std::string>(), message.value("params", Json::object()),
                  message.value("sessionId", std::string()));
      }
    }
  }
  fail_pending(kPipeClosed);
  if (!woken && on_closed_) on_closed_();
}

}  // namespace durira::host
