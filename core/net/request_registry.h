// The running bridge requests by id and the ids cancelled before (or after) their request ran, so
// that a cancel is honoured whenever it arrives. One lock, never held across a network wait.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/net/net_error.h"

namespace durira::net {

inline constexpr std::size_t kMaxRunningRequests = 64;
inline constexpr std::size_t kMaxRememberedCancels = 64;

// A one-shot cancel: `cancel` sets it once and wakes whoever waits on it.
class CancelSignal {
 public:
  void cancel();
  bool cancelled() const;
  // Called on cancel (at once when already cancelled); an empty function stops the wake-ups.
  void on_cancel(std::function<void()> wake);

 private:
  mutable std::mutex lock_;
  bool cancelled_ = false;
  std::function<void()> wake_;
};

class RequestRegistry;

// A registered request; its id leaves the registry when this is destroyed.
class RunningRequest {
 public:
  RunningRequest(RequestRegistry& registry, std::string id, std::shared_ptr<CancelSignal> signal)
      : registry_(&registry), id_(std::move(id)), signal_(std::move(signal)) {}
  RunningRequest(RunningRequest&& other) noexcept
      : registry_(std::exchange(other.registry_, nullptr)),
        id_(std::move(other.id_)),
        signal_(std::move(other.signal_)) {}
  RunningRequest(const RunningRequest&) = delete;
  RunningRequest& operator=(const RunningRequest&) = delete;
  RunningRequest& operator=(RunningRequest&&) = delete;
  ~RunningRequest();

  CancelSignal& signal() { return *signal_; }

 private:
  RequestRegistry* registry_;
  std::string id_;
  std::shared_ptr<CancelSignal> signal_;
};

class RequestRegistry {
 public:
  Result<RunningRequest, NetError> register_request(std::string_view id);
  // Cancels the running request of that id, or remembers the id for a request yet to come.
  void cancel_request(std::string_view id);
  // At the end of the run: cancels every running request, and later ones fail as cancelled.
  void close();

  std::size_t running() const;
  std::size_t remembered() const;
  bool remembers(std::string_view id) const;

 private:
  friend class RunningRequest;
  void release(const std::string& id, const CancelSignal* signal);

  mutable std::mutex lock_;
  std::deque<std::string> cancelled_;
  std::map<std::string, std::shared_ptr<CancelSignal>, std::less<>> running_;
  bool closed_ = false;
};

}  // namespace durira::net
