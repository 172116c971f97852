// Worker children of the program: the program's own executable started with piped standard
// streams at a lower priority, in a process group of its own, killed when the program ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/platform/files.h"

namespace durira::platform {

// The path of the running program, for starting workers of it.
std::string own_executable();

// Writes `line` and "\n" to a worker's input pipe, without SIGPIPE; false when the worker no longer reads.
bool write_worker_line(int input, std::string_view line);

class WorkerProcess;

// A worker whose three standard streams are handed to the caller.
struct PipedWorker {
  std::unique_ptr<WorkerProcess> process;
  UniqueFd input;
  UniqueFd output;
  UniqueFd error;
};

class WorkerProcess {
 public:
  enum class Read { Line, Timeout, Ended };

  // Starts `executable` with `args` (after the program's path). Its standard error is discarded.
  static Result<std::unique_ptr<WorkerProcess>> start(const std::string& executable,
                                                      const std::vector<std::string>& args);
  // The same with standard error piped too; the process keeps none of the pipes.
  static Result<PipedWorker> start_piped(const std::string& executable, const std::vector<std::string>& args);

  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;
  // Kills the worker if it still runs and collects it.
  ~WorkerProcess();

  pid_t pid() const { return pid_; }

  // Writes `line` and "\n" to the worker's input; false when the worker no longer reads.
  bool write_line(std::string_view line);
  void close_input();

  // One line of the worker's output without its line end ("\r" removed too). Ended once the
  // output is closed and every whole line has been read.
  Read read_line(std::string& line, std::chrono::milliseconds timeout);

  void kill();
  // The exit code (128 + signal number for a worker ended by a signal), or nothing when it has
  // not ended within `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout);

 private:
  WorkerProcess(pid_t pid, int input, int output) : pid_(pid), input_(input), output_(output) {}

  pid_t pid_;
  UniqueFd input_;
  UniqueFd output_;
  std::string buffered_;
  bool output_ended_ = false;
  std::optional<int> exit_code_;
};

}  // namespace durira::platform
