/*
 * Passes tasks from any thread to the one inside run, through a queue and an exit code under one
 * mutex. The exit code is tested before the queue, so tasks still waiting at that point never run.
 */
#include "desktop/app/main_loop.h"

namespace durira::app {

void MainLoop::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (exit_code_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void MainLoop::request_exit(int code) {
  {
    std::lock_guard lock(mutex_);
    if (!exit_code_) exit_code_ = code;
  }
  wake_.notify_all();
}

int MainLoop::run() {
  std::unique_lock lock(mutex_);
  main_thread_ = std::this_thread::get_id();
  for (;;) {
    wake_.wait(lock, [&] { return exit_code_ || !tasks_.empty(); });
    if (exit_code_) break;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    // The task runs unlocked because it may call post or request_exit, which take the same
    // non-recursive mutex.
    lock.unlock();
    task();
    lock.lock();
  }
  // Tasks left behind are dropped outside the lock: dropping a call answers it.
  std::deque<Task> dropped;
  dropped.swap(tasks_);
  main_thread_ = {};
  // The code stays set, so a second run would return it at once.
  const int code = *exit_code_;
  lock.unlock();
  dropped.clear();
  return code;
}

bool MainLoop::on_main_thread() const {
  std::lock_guard lock(mutex_);
  return main_thread_ == std::this_thread::get_id();
}

}  // namespace durira::app
