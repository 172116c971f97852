// A client of the Chrome DevTools Protocol over --remote-debugging-pipe: JSON messages ending in
// NUL, written on the browser's fd 3 and read from its fd 4, with flat sessions.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/base/result.h"

namespace durira::host {

// Splits a byte stream into NUL-terminated messages.
class FrameSplitter {
 public:
  std::vector<std::string> feed(std::string_view bytes);

 private:
  std::string pending_;
};

class DevToolsPipe {
 public:
  using Json = nlohmann::json;
  // A call's result, or the protocol's error message (or "the browser closed its pipe").
  using Reply = std::function<void(Result<Json>)>;
  using EventHandler = std::function<void(const std::string& method, const Json& params, const std::string& session)>;

  // Takes both descriptors. Handlers run on the pipe's reader thread and must not block on `call`.
  DevToolsPipe(int to_browser, int from_browser, EventHandler on_event, std::function<void()> on_closed);
  ~DevToolsPipe();
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  void send(const std::string& method, Json params = Json::object(), const std::string& session = {}, Reply reply = {});
  // Waits for the answer; never call it from a handler.
  Result<Json> call(const std::string& method, Json params = Json::object(), const std::string& session = {},
                    std::chrono::milliseconds timeout = std::chrono::seconds(30));
  bool closed();
  // Whether any answer at all has come back.
  bool answered();

 private:
  void read_loop();
  void fail_pending(const std::string& why);

  int to_browser_;
  int from_browser_;
  EventHandler on_event_;
  std::function<void()> on_closed_;
  std::mutex lock_;
  std::map<long, Reply> pending_;
  long next_id_ = 1;
  bool closed_ = false;
  bool answered_ = false;
  int wake_read_ = -1;
  int wake_write_ = -1;
  std::thread reader_;
};

inline constexpr const char* kPipeClosed = "the browser closed its pipe";

}  // namespace durira::host
