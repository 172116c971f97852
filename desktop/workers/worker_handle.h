// Worker children as the main process holds them: started with piped standard streams, their
// answers and the tail of their error output read on two threads, requests written, answers awaited
// with a time limit in slices, and the process asked, killed and released through a job slot.
// The speech and the voice commands share it, with the error codes `worker`, `stopped` and `ended`.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/platform/worker_process.h"
#include "core/speech/worker_lines.h"
#include "desktop/ipc/command_error.h"

namespace durira::workers {

using ipc::CodedError;

inline constexpr std::string_view kStopped = "the speech worker has stopped";
inline constexpr std::string_view kNotAnswering = "the speech worker stopped answering";
inline constexpr std::string_view kNotSpokenTo = "the speech worker could not be spoken to";
inline constexpr std::string_view kCouldNotStart = "Durira could not start its speech worker: ";
inline constexpr auto kAnswerLimit = std::chrono::seconds(300);
inline constexpr std::size_t kErrorTailLines = 8;
inline constexpr std::size_t kErrorLineScalars = 300;

// A worker's process behind its own lock; shared by the handle and the owner's job slot.
struct LockedProcess {
  std::mutex lock;
  std::unique_ptr<platform::WorkerProcess> process;
};
using SharedProcess = std::shared_ptr<LockedProcess>;

// The process a stop command must kill: the newest started worker's.
class JobSlot {
 public:
  void put(SharedProcess process);
  // Takes the process out, leaving the slot empty.
  SharedProcess take();
  // Empties the slot when it still holds `process`.
  void release(const SharedProcess& process);
  SharedProcess peek();

 private:
  std::mutex lock_;
  SharedProcess process_;
};

// The lines the reply reader hands over, unbounded; disconnected once the reader has ended.
class ReplyChannel {
 public:
  enum class Wait { Line, Empty, Disconnected };
  void push(std::string line);
  void disconnect();
  Wait wait_for(std::string& line, std::chrono::nanoseconds timeout);

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::string> lines_;
  bool disconnected_ = false;
};

// The newest lines of a worker's standard error, trimmed and cut, oldest first.
struct ErrorTail {
  std::mutex lock;
  std::deque<std::string> lines;
  std::atomic<bool> done{false};
  // Keeps one line read from standard error, by the rules of the tail.
  void keep(std::string_view line);
};

struct WorkerHandle {
  SharedProcess process;
  std::shared_ptr<ReplyChannel> replies;
  std::shared_ptr<ErrorTail> error_tail;
  // Closed when the handle is dropped: a worker whose input ends leaves its request loop.
  platform::UniqueFd input;
};

// Starts `program` with `args` (the worker switch first) and puts its process in `slot`.
Result<WorkerHandle, CodedError> speech_worker_spawn(const std::string& program, const std::vector<std::string>& args,
                                                     JobSlot& slot);

// Writes one request line; `worker` when it cannot be made, `stopped` when the worker does not take it.
Status<CodedError> write_request(WorkerHandle& handle, const Result<std::string>& line);
Status<CodedError> voice_worker_send(WorkerHandle& handle, const speech::VoiceAsked& asked);

// The next readable answer within `limit`; unreadable lines are skipped, every answer starts a fresh wait.
Result<speech::SpeechSaid, CodedError> speech_worker_await(WorkerHandle& handle,
                                                           std::chrono::nanoseconds limit = kAnswerLimit);
Result<speech::VoiceSaid, CodedError> voice_worker_await(WorkerHandle& handle, std::chrono::nanoseconds limit,
                                                         const SharedProcess& process);

bool speech_worker_exited(const SharedProcess& process);
// The exit code once the process has ended (128 + the signal for one ended by a signal). A worker's
// output closes a moment before it can be collected: `grace` waits that long for it.
std::optional<int> worker_exit_code(const SharedProcess& process,
                                    std::chrono::milliseconds grace = std::chrono::milliseconds(0));
void speech_worker_kill(const SharedProcess& process);
void speech_job_release(JobSlot& slot, const SharedProcess& process);
// The newest kept line of the worker's standard error, waiting up to 250 ms for the tail to end.
std::optional<std::string> last_words(const WorkerHandle& handle);
// `ended`: "the speech worker ended by itself, with exit code 0x…" and what it said last.
CodedError ended_error(int exit_code, const std::optional<std::string>& words);

// The processor cores of this computer, counted once per core (not per hardware thread); at least 1.
unsigned physical_cores();

}  // namespace durira::workers
