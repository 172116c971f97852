/*
 * Tracks requests by id under one mutex, so that a cancel takes effect whether it comes before or
 * during its request. Registering hands out a RunningRequest that shares its CancelSignal with the
 * map, and destroying that object gives the id back. Cancelling takes the signal out of the map
 * under the lock and fires it after unlocking, so wake functions run while the registry is
 * unlocked.
 */
#include "core/net/request_registry.h"

#include <algorithm>

#include "core/net/bridge_frame.h"

namespace durira::net {

void CancelSignal::cancel() {
  std::function<void()> wake;
  {
    std::lock_guard held(lock_);
    if (cancelled_) return;
    cancelled_ = true;
    wake = wake_;
  }
  // Runs unlocked because the function may call back into this signal, and a std::mutex must not
  // be locked twice by one thread.
  if (wake) wake();
}

bool CancelSignal::cancelled() const {
  std::lock_guard held(lock_);
  return cancelled_;
}

void CancelSignal::on_cancel(std::function<void()> wake) {
  std::function<void()> now;
  {
    std::lock_guard held(lock_);
    wake_ = std::move(wake);
    // A cancel that came first found no function to call, and later cancels return early, so this
    // call makes up for it.
    if (cancelled_) now = wake_;
  }
  if (now) now();
}

RunningRequest::~RunningRequest() {
  // A moved-from object has a null registry, so one registration is released once.
  if (registry_) registry_->release(id_, signal_.get());
}

Result<RunningRequest, NetError> RequestRegistry::register_request(std::string_view id) {
  std::lock_guard held(lock_);
  if (closed_) return fail(net_error_cancelled());
  if (auto found = std::find(cancelled_.begin(), cancelled_.end(), id); found != cancelled_.end()) {
    // The remembered cancel is used up here; the next request with this id may run.
    cancelled_.erase(found);
    return fail(net_error_cancelled());
  }
  if (running_.find(id) != running_.end())
    return fail(net_error(NetErrorKind::BadRequest, "a request with this id is already running"));
  if (running_.size() >= kMaxRunningRequests)
    return fail(net_error(NetErrorKind::Busy,
                          std::to_string(kMaxRunningRequests) + " requests are already running; try again shortly"));
  auto signal = std::make_shared<CancelSignal>();
  running_.emplace(std::string(id), signal);
  return RunningRequest(*this, std::string(id), std::move(signal));
}

void RequestRegistry::cancel_request(std::string_view id) {
  if (!is_request_id(id)) return;
  std::shared_ptr<CancelSignal> signal;
  {
    std::lock_guard held(lock_);
    if (auto found = running_.find(id); found != running_.end()) {
      signal = std::move(found->second);
      running_.erase(found);
    } else if (std::find(cancelled_.begin(), cancelled_.end(), id) == cancelled_.end()) {
      // When full, the oldest remembered id makes room.
      if (cancelled_.size() >= kMaxRememberedCancels) cancelled_.pop_front();
      cancelled_.emplace_back(id);
    }
  }
  if (signal) signal->cancel();
}

void RequestRegistry::close() {
  std::map<std::string, std::shared_ptr<CancelSignal>, std::less<>> running;
  {
    std::lock_guard held(lock_);
    // Set under the same lock as the swap, so no request can register in between and escape the
    // cancel.
    closed_ = true;
    running.swap(running_);
  }
  for (auto& [id, signal] : running) signal->cancel();
}

void RequestRegistry::release(const std::string& id, const CancelSignal* signal) {
  std::lock_guard held(lock_);
  // A cancelled request's entry is gone already, and its id may belong to a newer request by now.
  if (auto found = running_.find(id); found != running_.end() && found->second.get() == signal) running_.erase(found);
}

std::size_t RequestRegistry::running() const {
  std::lock_guard held(lock_);
  return running_.size();
}
std::size_t RequestRegistry::remembered() const {
  std::lock_guard held(lock_);
  return cancelled_.size();
}
bool RequestRegistry::remembers(std::string_view id) const {
  std::lock_guard held(lock_);
  return std::find(cancelled_.begin(), cancelled_.end(), id) != cancelled_.end();
}

}  // namespace durira::net
