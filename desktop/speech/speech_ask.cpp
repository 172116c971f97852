/*
 * Has one part of sound heard by a worker process that is kept between asks. speech_worker_ask
 * reuses the stored worker or starts one, writes a request line and reads answers until a result
 * or a failure comes; recognise_part adds a single retry. Each ask carries the generation read
 * when its request arrived, and end_speech raises the shared counter, so a mismatch means a stop
 * came in between. speech.worker changes under worker_lock, while end_speech reaches the
 * generation and the job without it.
 */
#include "desktop/speech/speech_ask.h"

#include <variant>

#include "core/speech/speech_worker.h"
#include "desktop/logging/log.h"

namespace durira::speech {
namespace {

using ipc::command_error;
using workers::WorkerHandle;
using namespace std::chrono_literals;

constexpr std::string_view kStartedWrongly = "the speech worker started wrongly";

void discard(Speech& speech, WorkerHandle handle) {
  workers::speech_worker_kill(handle.process);
  workers::speech_job_release(speech.job, handle.process);
}

// The language is a start argument of the worker, so a whisper worker started for "en" cannot
// serve an ask for "de" and is replaced.
bool same_worker(const SpeechWorker& worker, const AskFor& ask) {
  return worker.kind == ask.kind && worker.language == ask.language;
}

// The arguments go by position: an absent language still fills the last place with an empty
// string, so there are always six.
std::vector<std::string> worker_arguments(const AskFor& ask) {
  return {"--speech-worker",
          ask.runtime_folder.string(),
          ask.pack_folder.string(),
          std::to_string(speech_worker_threads(workers::physical_cores())),
          ask.kind == SpeechPack::whisper ? "whisper" : "captions",
          ask.language.value_or("")};
}

// A failed wait for "ready": a worker gone by itself, not by a stop, becomes the ended error.
CodedError as_ended(const Speech& speech, const AskFor& ask, const WorkerHandle& handle, CodedError error) {
  // end_speech raises the generation before it kills, so "stopped" with an unchanged generation
  // points to a worker that went by itself. Its exit code gets 250 ms to appear; without one the
  // first error stands.
  if (error.code != "stopped" || speech.generation.load() != ask.generation) return error;
  if (auto code = workers::worker_exit_code(handle.process, 250ms))
    return workers::ended_error(*code, workers::last_words(handle));
  return error;
}

// Starts a worker and waits for its "ready"; nothing is kept when it fails.
Result<WorkerHandle, CodedError> start_worker(Speech& speech, const AskFor& ask) {
  auto spawned = workers::speech_worker_spawn(worker_program(speech), worker_arguments(ask), speech.job);
  if (!spawned) return fail(std::move(spawned.error()));
  WorkerHandle handle = std::move(*spawned);
  // The first answer has to be Ready. A Failed passes on the worker's own text, and any other
  // answer counts as a wrong start.
  auto first = workers::speech_worker_await(handle, ask.answer_limit);
  std::optional<CodedError> error;
  if (!first)
    error = as_ended(speech, ask, handle, std::move(first.error()));
  else if (auto* failed = std::get_if<Failed>(&*first))
    error = command_error("worker", failed->text);
  else if (!std::holds_alternative<Ready>(*first))
    error = command_error("worker", kStartedWrongly);
  if (error) {
    discard(speech, std::move(handle));
    return fail(std::move(*error));
  }
  return handle;
}

// Step 6: a stored worker that failed is discarded; one that ended by itself says so.
CodedError after_failure(Speech& speech, const AskFor& ask, CodedError error) {
  // Needs a stored worker. It is moved out and the slot emptied at once, so the next ask starts
  // afresh.
  SpeechWorker worker = std::move(*speech.worker);
  speech.worker.reset();
  std::optional<int> code;
  std::optional<std::string> words;
  // After a stop the exit is not looked at, since the kill would otherwise be told as the worker
  // ending by itself. Exit code and last words are read before discard, which kills the process
  // and uses up the handle.
  if (speech.generation.load() == ask.generation) {
    code = workers::worker_exit_code(worker.handle.process, error.code == "stopped" ? 250ms : 0ms);
    if (code) words = workers::last_words(worker.handle);
  }
  discard(speech, std::move(worker.handle));
  if (error.code == "stopped" && code) return workers::ended_error(*code, words);
  return error;
}

}  // namespace

std::string worker_program(const Speech& speech) {
  return speech.program.empty() ? platform::own_executable() : speech.program;
}

Result<Heard, CodedError> speech_worker_ask(Speech& speech, const AskFor& ask) {
  if (speech.worker) {
    const bool keep = !workers::speech_worker_exited(speech.worker->handle.process) && same_worker(*speech.worker, ask);
    if (!keep) {
      discard(speech, std::move(speech.worker->handle));
      speech.worker.reset();
    }
  }
  // An ask may have waited for the lock while a stop came; it then ends here without starting a
  // worker.
  if (speech.generation.load() != ask.generation) return fail(command_error("stopped", workers::kStopped));
  if (!speech.worker) {
    auto started = start_worker(speech, ask);
    if (!started) return fail(std::move(started.error()));
    speech.worker = SpeechWorker{ask.kind, ask.language, std::move(*started)};
    // Starting takes time in which a stop can come, so the generation is compared again before the
    // request is written.
    if (speech.generation.load() != ask.generation)
      return fail(after_failure(speech, ask, command_error("stopped", workers::kStopped)));
  }
  // This refers into speech.worker, which after_failure empties, so every call of after_failure
  // below returns straight away.
  WorkerHandle& handle = speech.worker->handle;
  if (auto written = workers::write_request(handle, write_line(SpeechAsked(Recognise{ask.part.string()}))); !written)
    return fail(after_failure(speech, ask, std::move(written.error())));
  // An answer that is neither Heard nor Failed is passed over, and the next wait gets the full
  // answer_limit again.
  for (;;) {
    auto answer = workers::speech_worker_await(handle, ask.answer_limit);
    if (!answer) return fail(after_failure(speech, ask, std::move(answer.error())));
    if (auto* heard = std::get_if<Heard>(&*answer)) {
      if (speech.generation.load() != ask.generation)
        return fail(after_failure(speech, ask, command_error("stopped", workers::kStopped)));
      return std::move(*heard);
    }
    if (auto* failed = std::get_if<Failed>(&*answer))
      return fail(after_failure(speech, ask, command_error("worker", failed->text)));
  }
}

Result<Heard, CodedError> recognise_part(Speech& speech, const AskFor& ask) {
  auto heard = speech_worker_ask(speech, ask);
  // The failed ask left no worker stored, so the second one starts a new process. It keeps the
  // same generation, so a stop still ends it, and a second failure is returned as it is.
  if (heard || heard.error().code != "ended" || speech.generation.load() != ask.generation) return heard;
  logging::write(logging::Level::Warn, heard.error().message + ": starting it again");
  return speech_worker_ask(speech, ask);
}

// The generation goes up before the kill: an ask of generation 4 that the kill wakes then reads 5
// and reports a stop, not a worker to start again. The lock is only tried, so this never waits for
// a running ask; a dead worker left in the slot is found by the exit test of the next ask.
void end_speech(Speech& speech) {
  speech.generation.fetch_add(1);
  if (auto process = speech.job.take()) workers::speech_worker_kill(process);
  std::unique_lock idle(speech.worker_lock, std::try_to_lock);
  if (idle.owns_lock()) speech.worker.reset();
}

}  // namespace durira::speech
