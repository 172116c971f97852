// A pool of threads running posted tasks: the async runtime and its blocking-task pool.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace durira::app {

class ThreadPool {
 public:
  using Task = std::function<void()>;

  // Starts `threads` threads at once; grows on demand up to `max_threads` while every thread is busy.
  ThreadPool(std::size_t threads, std::size_t max_threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void post(Task task);

  // Asks running tasks to end early, runs what is queued, then joins every thread. Later posts are dropped.
  void stop();

  // Requested once `stop` begins; a task that waits on something outside the program watches it.
  std::stop_token stop_token() const { return stop_source_.get_token(); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::size_t max_threads_;
  bool stopping_ = false;
  std::stop_source stop_source_;
};

}  // namespace durira::app
