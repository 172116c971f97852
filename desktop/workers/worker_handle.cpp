/*
 * Runs a worker process and carries its three streams. Spawning starts two detached threads: one
 * feeds lines of standard output into the reply channel, the other keeps the last lines of
 * standard error. Callers write a request to the input, then wait on the channel in short slices,
 * checking between slices whether the process has ended. The threads share ownership of the
 * channel and the tail, so they may outlive the handle, and every use of the process goes through
 * its lock once the job slot can hand it to another thread.
 */
#include "desktop/workers/worker_handle.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <utility>

#include "core/base/utf8.h"
#include "core/platform/files.h"

namespace durira::workers {
namespace {

using namespace std::chrono_literals;
using ipc::command_error;

// The longest single wait for a reply, so a worker that ends while its output stays open is still
// noticed soon.
constexpr auto kSlice = 250ms;
constexpr std::size_t kReadBuffer = 8192;

// Reads `fd` line by line (each UTF-8, its "\n" and a "\r" before it removed) until the end, a read
// error or a line that is not UTF-8, handing every line to `take`.
void read_lines(platform::UniqueFd fd, const std::function<bool(std::string)>& take) {
  // Holds the unfinished line between reads: after "ab\ncd" the line "ab" is handed over and "cd"
  // waits for more.
  std::string pending;
  char buffer[kReadBuffer];
  auto hand_over = [&](std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line that is not UTF-8 ends the reading of the whole stream; for replies, the channel then
    // disconnects.
    if (!utf8::is_valid(line)) return false;
    return take(std::move(line));
  };
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, std::size_t(n));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      if (!hand_over(pending.substr(start, end - start))) return;
    pending.erase(0, start);
  }
  // The stream may end without a newline; the last piece still counts as a line.
  if (!pending.empty()) hand_over(std::move(pending));
}

template <class Said>
Result<Said, CodedError> await_answer(WorkerHandle& handle, std::chrono::nanoseconds limit,
                                      std::optional<Said> (*read)(std::string_view), const SharedProcess& process) {
  // Fixed once for the whole call, so lines that `read` rejects do not extend the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return fail(command_error("worker", kNotAnswering));
    std::string line;
    switch (handle.replies->wait_for(line, std::min<std::chrono::nanoseconds>(deadline - now, kSlice))) {
      case ReplyChannel::Wait::Line:
        if (auto said = read(line)) return std::move(*said);
        break;
      case ReplyChannel::Wait::Disconnected: return fail(command_error("stopped", kStopped));
      case ReplyChannel::Wait::Empty:
        // Asked only after an empty slice, so replies already queued are returned first, even from
        // a worker that has ended.
        if (speech_worker_exited(process)) return fail(command_error("stopped", kStopped));
        break;
    }
  }
}

std::string hex_code(int code) {
  char text[16];
  // Always eight digits: 139 becomes "0x0000008B", and -1 becomes "0xFFFFFFFF" through the
  // unsigned cast.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

void JobSlot::put(SharedProcess process) {
  std::lock_guard guard(lock_);
  process_ = std::move(process);
}

SharedProcess JobSlot::take() {
  std::lock_guard guard(lock_);
  return std::exchange(process_, nullptr);
}

void JobSlot::release(const SharedProcess& process) {
  std::lock_guard guard(lock_);
  // A newer worker may have taken the slot meanwhile; it must stay there for a stop command to
  // find.
  if (process_ == process) process_.reset();
}

SharedProcess JobSlot::peek() {
  std::lock_guard guard(lock_);
  return process_;
}

void ReplyChannel::push(std::string line) {
  {
    std::lock_guard guard(lock_);
    lines_.push_back(std::move(line));
  }
  ready_.notify_all();
}

void ReplyChannel::disconnect() {
  {
    std::lock_guard guard(lock_);
    disconnected_ = true;
  }
  ready_.notify_all();
}

ReplyChannel::Wait ReplyChannel::wait_for(std::string& line, std::chrono::nanoseconds timeout) {
  std::unique_lock guard(lock_);
  ready_.wait_for(guard, timeout, [&] { return !lines_.empty() || disconnected_; });
  // Queued lines come before the disconnected flag, so answers pushed before the reader ended are
  // not lost.
  if (!lines_.empty()) {
    line = std::move(lines_.front());
    lines_.pop_front();
    return Wait::Line;
  }
  return disconnected_ ? Wait::Disconnected : Wait::Empty;
}

void ErrorTail::keep(std::string_view line) {
  std::u32string_view trimmed;
  // Must outlive `trimmed`, which is only a view into it.
  const std::u32string scalars = utf8::decode_lossy(line);
  trimmed = utf8::trim_white_space(scalars);
  if (trimmed.empty()) return;
  std::lock_guard guard(lock);
  if (lines.size() == kErrorTailLines) lines.pop_front();
  // Cut by scalars rather than bytes, so no character is split.
  lines.push_back(utf8::encode(trimmed.substr(0, kErrorLineScalars)));
}

Result<WorkerHandle, CodedError> speech_worker_spawn(const std::string& program, const std::vector<std::string>& args,
                                                     JobSlot& slot) {
  auto started = platform::WorkerProcess::start_piped(program, args);
  if (!started) return fail(command_error("worker", std::string(kCouldNotStart) + started.error()));
  auto process = std::make_shared<LockedProcess>();
  process->process = std::move(started->process);
  if (!started->input.valid() || !started->output.valid() || !started->error.valid()) {
    speech_worker_kill(process);
    return fail(command_error("worker", kNotSpokenTo));
  }
  // Filled only once all three streams are valid; an earlier failure leaves the slot as it was.
  slot.put(process);
  WorkerHandle handle{process, std::make_shared<ReplyChannel>(), std::make_shared<ErrorTail>(),
                      std::move(started->input)};
  // A worker whose readers cannot be started is not left running.
  try {
    std::thread([replies = handle.replies, fd = std::move(started->output)]() mutable {
      read_lines(std::move(fd), [&](std::string line) {
        replies->push(std::move(line));
        return true;
      });
      replies->disconnect();
    }).detach();
  } catch (const std::system_error&) {
    speech_worker_kill(process);
    speech_job_release(slot, process);
    return fail(command_error("worker", kNotSpokenTo));
  }
  try {
    std::thread([tail = handle.error_tail, fd = std::move(started->error)]() mutable {
      read_lines(std::move(fd), [&](std::string line) {
        tail->keep(line);
        return true;
      });
      // Set after the last line is kept; last_words waits for this flag.
      tail->done = true;
    }).detach();
  } catch (const std::system_error&) {
    speech_worker_kill(process);
    speech_job_release(slot, process);
    return fail(command_error("worker", kNotSpokenTo));
  }
  return handle;
}

Status<CodedError> write_request(WorkerHandle& handle, const Result<std::string>& line) {
  if (!line) return fail(command_error("worker", line.error()));
  std::string_view text = *line;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!handle.input.valid() || !platform::write_worker_line(handle.input.get(), text))
    return fail(command_error("stopped", kStopped));
  return Unit{};
}

Status<CodedError> voice_worker_send(WorkerHandle& handle, const speech::VoiceAsked& asked) {
  return write_request(handle, speech::write_line(asked));
}

Result<speech::SpeechSaid, CodedError> speech_worker_await(WorkerHandle& handle, std::chrono::nanoseconds limit) {
  return await_answer<speech::SpeechSaid>(handle, limit, speech::read_speech_said, handle.process);
}

Result<speech::VoiceSaid, CodedError> voice_worker_await(WorkerHandle& handle, std::chrono::nanoseconds limit,
                                                         const SharedProcess& process) {
  return await_answer<speech::VoiceSaid>(handle, limit, speech::read_voice_said, process);
}

bool speech_worker_exited(const SharedProcess& process) { return worker_exit_code(process).has_value(); }

std::optional<int> worker_exit_code(const SharedProcess& process, std::chrono::milliseconds grace) {
  // The lock is held for the whole grace, so a kill from another thread waits until it is over.
  std::lock_guard guard(process->lock);
  return process->process->wait(grace);
}

void speech_worker_kill(const SharedProcess& process) {
  std::lock_guard guard(process->lock);
  process->process->kill();
  // Waits under the same lock for the killed process to be collected.
  process->process->wait(std::chrono::milliseconds::max());
}

void speech_job_release(JobSlot& slot, const SharedProcess& process) { slot.release(process); }

std::optional<std::string> last_words(const WorkerHandle& handle) {
  // The error reader runs on its own and may lag behind the exit; after 250 ms whatever it has
  // kept is used.
  const auto until = std::chrono::steady_clock::now() + 250ms;
  while (!handle.error_tail->done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  std::lock_guard guard(handle.error_tail->lock);
  if (handle.error_tail->lines.empty()) return std::nullopt;
  return handle.error_tail->lines.back();
}

CodedError ended_error(int exit_code, const std::optional<std::string>& words) {
  std::string message = "the speech worker ended by itself, with exit code " + hex_code(exit_code);
  if (words) message += " after saying \"" + *words + "\"";
  return command_error("ended", message);
}

unsigned physical_cores() {
  // Core ids can repeat between packages, so a core is the pair of both. With 4 cores of 2 threads
  // each, 8 CPUs give 4 distinct pairs.
  std::set<std::pair<std::string, std::string>> cores;
  for (unsigned cpu = 0;; ++cpu) {
    const std::filesystem::path topology = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology";
    auto package = platform::read_whole_file(topology / "physical_package_id", 64);
    auto core = platform::read_whole_file(topology / "core_id", 64);
    // The first CPU without both files ends the count.
    if (!package || !core) break;
    cores.emplace(*package, *core);
  }
  if (!cores.empty()) return unsigned(cores.size());
  // Without topology files hardware threads are counted instead; that call may return 0, hence the
  // floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace durira::workers
