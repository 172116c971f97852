/*
 * Runs posted tasks on threads that share one queue; `mutex_` guards the queue, the thread list
 * and the idle count. Each worker loops in `work`, takes the oldest task and lets go of the lock
 * while running it. Stopping wakes the waiting workers, which leave only once the queue is empty.
 */
#include "desktop/app/thread_pool.h"

#include <algorithm>

namespace durira::app {

ThreadPool::ThreadPool(std::size_t threads, std::size_t max_threads) : max_threads_(std::max(threads, max_threads)) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() { stop(); }

void ThreadPool::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
    // With one thread idle and two tasks queued, 1 < 2 starts another thread, if the limit allows
    // it.
    if (idle_ < tasks_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
  }
  wake_.notify_one();
}

void ThreadPool::stop() {
  stop_source_.request_stop();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taking the threads out lets the joins run without the lock, which workers need to finish; a
    // second call finds none left to join.
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads) thread.join();
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
    --idle_;
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace durira::app
