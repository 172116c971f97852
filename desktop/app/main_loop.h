// The main thread's loop: window work, main-thread commands and the one-time setup run here.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace durira::app {

class MainLoop {
 public:
  using Task = std::function<void()>;

  // Queues a task to run on the main thread, in the order posted. Tasks posted after exit was
  // requested are dropped.
  void post(Task task);

  // Ends `run` with this code once the task running now has finished. The first request wins.
  void request_exit(int code);

  // Runs queued tasks on the calling thread until exit is requested; returns the exit code.
  int run();

  // Whether the caller is the thread inside `run`.
  bool on_main_thread() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::optional<int> exit_code_;
  std::thread::id main_thread_;
};

}  // namespace durira::app
