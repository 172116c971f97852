/*
 * Starts worker processes, talks to them over pipes and makes sure they end with the program. A
 * start takes the live-worker lock and hands the fork to the Spawner's single thread. It then
 * waits on a report pipe for the outcome of exec and records the new process group. From there the
 * WorkerProcess owns the child: lines pass through its pipes, and wait collects it and takes it
 * off the list. Two things end workers that are left over: the exit handler, which kills each
 * listed group, and the parent-death signal, which also works when no exit handler runs.
 */
#include "core/platform/worker_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "core/platform/wait_status.h"

namespace durira::platform {

namespace {

constexpr int kWorkerNice = 10;

// Every running worker, so that all of them can be killed when the program exits.
struct LiveWorkers {
  std::mutex lock;
  std::set<pid_t> groups;
};

// The first call registers the exit handler, and each start calls this before it forks, so a
// worker is never listed without a handler to kill it.
LiveWorkers& live_workers() {
  static LiveWorkers* workers = [] {
    auto* w = new LiveWorkers;  // never destroyed: the exit handler runs after static destructors
    std::atexit([] {
      LiveWorkers& all = live_workers();
      std::lock_guard lock(all.lock);
      // A negative id signals the whole process group, so children the worker started in its group
      // go too.
      for (pid_t group : all.groups) ::kill(-group, SIGKILL);
    });
    return w;
  }();
  return *workers;
}

// A child's parent-death signal follows the thread that forked it, so every worker is forked by
// this one thread, which lives for the whole run.
class Spawner {
 public:
  // A forked copy of the program has none of the parent's threads: it makes its own spawner.
  static Spawner& instance() {
    static std::mutex lock;
    static Spawner* spawner = nullptr;
    static pid_t owner = 0;
    std::lock_guard guard(lock);
    // After a fork the copied pointer is still set, but the thread behind it does not exist in the
    // copy, and a job queued there would wait forever. The differing process id reveals this.
    if (!spawner || owner != ::getpid()) {
      spawner = new Spawner;  // lives for the whole run, like its thread
      owner = ::getpid();
    }
    return *spawner;
  }

  // Hands `job` to the spawner thread and blocks until its result is there. The queued lambda
  // refers to locals of this call, which is sound only because the call does not return before the
  // lambda has stored the result.
  template <class F>
  auto run(F job) -> decltype(job()) {
    using R = decltype(job());
    std::mutex done_lock;
    std::condition_variable done_cv;
    std::optional<R> result;
    {
      std::lock_guard lock(lock_);
      jobs_.push_back([&] {
        R r = job();
        std::lock_guard done(done_lock);
        result.emplace(std::move(r));
        // Notifying under done_lock keeps the caller from waking, returning and destroying done_cv
        // while it is still in use here.
        done_cv.notify_all();
      });
    }
    wake_.notify_one();
    std::unique_lock wait(done_lock);
    done_cv.wait(wait, [&] { return result.has_value(); });
    return std::move(*result);
  }

 private:
  Spawner() {
    std::thread([this] {
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock lock(lock_);
          wake_.wait(lock, [&] { return !jobs_.empty(); });
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
        // Runs with lock_ released, so other threads can queue jobs meanwhile. Jobs run one after
        // another in the order they came.
        job();
      }
    }).detach();
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
};

// A pid of -1 means the start failed and `error` holds the errno value. Otherwise the descriptors
// are this process's ends of the pipes, with error_output valid only when it was asked for.
struct Spawned {
  pid_t pid = -1;
  UniqueFd input;
  UniqueFd output;
  UniqueFd error_output;
  int error = 0;
};

struct PipeEnds {
  UniqueFd read;
  UniqueFd write;
};

// A pipe whose ends close on exec, or errno.
int open_pipe(PipeEnds& ends) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  ends.read = UniqueFd(fds[0]);
  ends.write = UniqueFd(fds[1]);
  return 0;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void become_worker(const char* path, char* const* argv, pid_t parent, int in, int out, int null_fd,
                                int report) {
  // If the parent died before prctl took effect, no signal would ever come. A changed parent id
  // shows that case, and the child leaves at once.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  ::setpgid(0, 0);
  ::setpriority(PRIO_PROCESS, 0, kWorkerNice);
  // The mask is inherited from the forking thread and kept through exec, so it is cleared here.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  // The copies dup2 makes do not close on exec, so the three streams reach the worker while the
  // pipe ends they came from are closed.
  if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(null_fd, STDERR_FILENO) < 0) goto failed;
  // Keep only the three standard streams and the report pipe (closed by exec).
  for (int fd = 3; fd < report; ++fd) ::close(fd);
  ::syscall(SYS_close_range, report + 1, ~0U, 0);
  ::execv(path, argv);
// Reached when a dup2 fails or when execv returns, which it does only on failure. The errno value
// goes to the parent through the report pipe.
failed:
  int err = errno;
  [[maybe_unused]] ssize_t n = ::write(report, &err, sizeof err);
  ::_exit(127);
}

// Forks and returns once the outcome of exec is known. Both sides set the process group, so
// signalling the group works whichever of them runs first. An early return closes the pipes opened
// so far through their UniqueFd owners.
Spawned spawn(const std::string& executable, const std::vector<std::string>& args, bool pipe_error) {
  Spawned s;
  PipeEnds to_child, from_child, report, error_pipe;
  if (int error = open_pipe(to_child)) return {.error = error};
  if (int error = open_pipe(from_child)) return {.error = error};
  if (int error = open_pipe(report)) return {.error = error};
  if (pipe_error) {
    if (int error = open_pipe(error_pipe)) return {.error = error};
  }
  UniqueFd null_fd = pipe_error ? std::move(error_pipe.write) : UniqueFd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!null_fd.valid()) return {.error = EMFILE};
  // The argument array is built before the fork because allocating memory in the child could hang
  // on a lock that another thread held.
  std::vector<std::string> owned;
  owned.push_back(executable);
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Taken before the fork, so the child can compare it with its parent id.
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0)
    become_worker(executable.c_str(), argv.data(), parent, to_child.read.get(), from_child.write.get(), null_fd.get(),
                  report.write.get());
  if (pid < 0) return {.error = errno};
  // The child's ends are the child's now.
  to_child.read.reset();
  from_child.write.reset();
  // The read below sees the end of the pipe only when no write end is left, so this copy has to be
  // closed first.
  report.write.reset();
  null_fd.reset();
  ::setpgid(pid, pid);
  int child_error = 0;
  ssize_t n;
  do n = ::read(report.read.get(), &child_error, sizeof child_error);
  while (n < 0 && errno == EINTR);
  // When exec succeeds it closes the child's end and the read gives 0 bytes. A full int is the
  // child's errno, for example ENOENT for a missing program, and that child is collected here so
  // it does not stay a zombie.
  if (n == sizeof child_error) {
    ::waitpid(pid, nullptr, 0);
    return {.error = child_error};
  }
  s.pid = pid;
  s.input = std::move(to_child.write);
  s.output = std::move(from_child.read);
  s.error_output = std::move(error_pipe.read);
  return s;
}

}  // namespace

std::string own_executable() {
  char buf[4096];
  // readlink adds no terminating zero, so the string is built from the returned length. On failure
  // the link's own path is used, which can be executed just as well.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("/proc/self/exe");
}

Result<std::unique_ptr<WorkerProcess>> WorkerProcess::start(const std::string& executable,
                                                            const std::vector<std::string>& args) {
  LiveWorkers& live = live_workers();
  // Registered under the lock, so that the exit handler never misses a worker being started.
  std::lock_guard lock(live.lock);
  Spawned s = Spawner::instance().run([&] { return spawn(executable, args, false); });
  if (s.pid < 0) return fail("the worker could not be started (" + std::string(std::strerror(s.error)) + ")");
  live.groups.insert(s.pid);
  // release gives up ownership here, and the new object takes over both descriptors.
  return std::unique_ptr<WorkerProcess>(new WorkerProcess(s.pid, s.input.release(), s.output.release()));
}

Result<PipedWorker> WorkerProcess::start_piped(const std::string& executable, const std::vector<std::string>& args) {
  LiveWorkers& live = live_workers();
  std::lock_guard lock(live.lock);
  Spawned s = Spawner::instance().run([&] { return spawn(executable, args, true); });
  if (s.pid < 0) return fail(std::string(std::strerror(s.error)));
  live.groups.insert(s.pid);
  // The object gets no pipes, so its write_line returns false and its read_line reports Ended. It
  // serves only to kill and wait, while the caller owns the three streams.
  return PipedWorker{std::unique_ptr<WorkerProcess>(new WorkerProcess(s.pid, -1, -1)), std::move(s.input),
                     std::move(s.output), std::move(s.error_output)};
}

WorkerProcess::~WorkerProcess() {
  // A worker that has not been collected is killed and then waited for without a deadline, so it
  // leaves no zombie and no entry in the live list.
  close_input();
  if (!exit_code_) {
    kill();
    wait(std::chrono::milliseconds::max());
  }
}

bool write_worker_line(int input, std::string_view line) {
  std::string text(line);
  text += '\n';
  // A worker that has closed its input must not end this process with SIGPIPE: block the signal
  // on this thread for the write and take away any that it raised.
  sigset_t pipe_only, old;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  bool written = true;
  std::string_view rest = text;
  // A write to a pipe may take only part of the text, so the rest is sent until nothing remains.
  while (!rest.empty()) {
    ssize_t n = ::write(input, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (!written) {
    // Has to come before the old mask is restored, or the pending SIGPIPE would be delivered then.
    // The zero timeout takes the signal without waiting.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE)) {
      timespec zero{0, 0};
      ::sigtimedwait(&pipe_only, nullptr, &zero);
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return written;
}

bool WorkerProcess::write_line(std::string_view line) {
  return input_.valid() && write_worker_line(input_.get(), line);
}

void WorkerProcess::close_input() { input_.reset(); }

WorkerProcess::Read WorkerProcess::read_line(std::string& line, std::chrono::milliseconds timeout) {
  // One deadline covers the whole call, so interrupted polls and partial lines do not extend the
  // timeout.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Lines already buffered are served first, even after the output has ended. From
    // "one\r\ntwo\n" this call returns "one" and leaves "two\n" for the next.
    if (size_t end = buffered_.find('\n'); end != std::string::npos) {
      line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Read::Line;
    }
    if (output_ended_ || !output_.valid()) return Read::Ended;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A remainder below one millisecond is cut to 0 and not negative, so a timeout of 0 normally
    // still polls once.
    if (left.count() < 0) return Read::Timeout;
    pollfd p{output_.get(), POLLIN, 0};
    // poll takes an int, so longer waits are capped and the loop handles what is left.
    int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Read::Timeout;
    char buf[4096];
    ssize_t n = ::read(output_.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      output_ended_ = true;  // a last line without its line end is dropped: it was cut off
      continue;
    }
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

void WorkerProcess::kill() {
  // Once the worker has been collected its id may belong to another process, so nothing is
  // signalled then.
  if (!exit_code_) ::kill(-pid_, SIGKILL);
}

std::optional<int> WorkerProcess::wait(std::chrono::milliseconds timeout) {
  if (exit_code_) return exit_code_;
  // Adding the largest duration to the current time would overflow, so it is turned into a
  // deadline that is never reached.
  auto deadline = timeout == std::chrono::milliseconds::max() ? std::chrono::steady_clock::time_point::max()
                                                              : std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      const ProcessEnd end = decode_wait_status(status);
      // A worker ended by SIGKILL, signal 9, gives 128 + 9 = 137, while a normal exit keeps its
      // own code. The stored value answers later calls without another waitpid.
      exit_code_ = end.signal ? 128 + end.signal : end.code;
      LiveWorkers& live = live_workers();
      std::lock_guard lock(live.lock);
      // The system may reuse the id after collection, and the exit handler must not kill a group
      // that is no longer ours.
      live.groups.erase(pid_);
      return exit_code_;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace durira::platform
