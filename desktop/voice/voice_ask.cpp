/*
 * Makes a take with a worker process that is kept between takes: starts it when needed, sends the
 * request and reads answers until facts or a failure arrive. voices.worker belongs to whoever
 * holds worker_lock, which a take holds throughout. The generation and the job slot are used
 * without that lock, so end_voices can stop a take in progress. A take carries the generation it
 * was asked under; a different current number means it was stopped.
 */
#include "desktop/voice/voice_ask.h"

#include <variant>

namespace durira::voice {
namespace {

using ipc::command_error;
using speech::Failed;
using speech::Progress;
using speech::Ready;
using speech::TakeFacts;
using workers::WorkerHandle;

// Kills the worker, clears the job slot when it still holds it and drops the record.
void retire(Voices& voices, WorkerHandle handle) {
  workers::speech_worker_kill(handle.process);
  workers::speech_job_release(voices.job, handle.process);
}

// Hands the error back, so a caller can drop the worker and fail in one expression. The reset is
// needed because an optional still holds a value after being moved from.
CodedError retire_slot(Voices& voices, CodedError error) {
  if (voices.worker) retire(voices, std::move(*voices.worker));
  voices.worker.reset();
  return error;
}

CodedError stopped() { return command_error("stopped", workers::kStopped); }

std::vector<std::string> worker_arguments(const TakeAsk& ask) {
  const unsigned cores = workers::physical_cores();
  // A core count of 0 becomes 1.
  return {"--voice-worker", ask.runtime_folder.string(), ask.pack_folder.string(), std::to_string(cores ? cores : 1)};
}

// Starts a worker and waits for its "ready"; nothing is kept when it fails.
Result<WorkerHandle, CodedError> start_worker(Voices& voices, const TakeAsk& ask) {
  // The job slot goes along, so that end_voices can reach a worker that is still starting.
  auto spawned = workers::speech_worker_spawn(voice_program(voices), worker_arguments(ask), voices.job);
  if (!spawned) return fail(std::move(spawned.error()));
  WorkerHandle handle = std::move(*spawned);
  auto first = workers::voice_worker_await(handle, ask.answer_limit, handle.process);
  std::optional<CodedError> error;
  if (!first)
    error = std::move(first.error());
  else if (auto* failed = std::get_if<Failed>(&*first))
    error = command_error("worker", failed->text);
  else if (!std::holds_alternative<Ready>(*first))
    error = command_error("worker", kStartedWrongly);
  if (error) {
    retire(voices, std::move(handle));
    return fail(std::move(*error));
  }
  return handle;
}

}  // namespace

std::string voice_program(const Voices& voices) {
  return voices.program.empty() ? platform::own_executable() : voices.program;
}

Result<TakeFacts, CodedError> voice_worker_ask(Voices& voices, const TakeAsk& ask) {
  // A worker that died between takes is replaced here and does not fail the new take.
  if (voices.worker && workers::speech_worker_exited(voices.worker->process)) {
    retire(voices, std::move(*voices.worker));
    voices.worker.reset();
  }
  // The stop may have come while this take waited for the lock; then no process is started.
  if (voices.generation.load() != ask.generation) return fail(stopped());
  if (!voices.worker) {
    auto started = start_worker(voices, ask);
    if (!started) return fail(std::move(started.error()));
    voices.worker = std::move(*started);
  }
  // Checked again because starting takes time, in which a `voice_end` may arrive.
  if (voices.generation.load() != ask.generation) return fail(retire_slot(voices, stopped()));
  WorkerHandle& handle = *voices.worker;
  if (auto sent = workers::voice_worker_send(handle, speech::VoiceAsked(ask.speak)); !sent)
    return fail(retire_slot(voices, std::move(sent.error())));
  // Each wait gets the full answer_limit, so a long take goes on as long as the worker keeps
  // reporting.
  for (;;) {
    auto answer = workers::voice_worker_await(handle, ask.answer_limit, handle.process);
    if (!answer) return fail(retire_slot(voices, std::move(answer.error())));
    if (auto* progress = std::get_if<Progress>(&*answer)) {
      if (ask.progress) ask.progress(progress->share);
    } else if (auto* facts = std::get_if<TakeFacts>(&*answer)) {
      if (voices.generation.load() != ask.generation) return fail(retire_slot(voices, stopped()));
      return std::move(*facts);
    } else if (auto* failed = std::get_if<Failed>(&*answer)) {
      return fail(retire_slot(voices, command_error("worker", failed->text)));
    }
  }
}

void end_voices(Voices& voices) {
  // Raised before the kill, so a take that has not yet started its worker also sees the stop.
  voices.generation.fetch_add(1);
  if (auto process = voices.job.take()) workers::speech_worker_kill(process);
  // Only tries the lock: a running take holds it and retires its worker itself.
  std::unique_lock idle(voices.worker_lock, std::try_to_lock);
  if (idle.owns_lock()) voices.worker.reset();
}

void rest_voices(Voices& voices) {
  std::unique_lock idle(voices.worker_lock, std::try_to_lock);
  if (!idle.owns_lock() || !voices.worker) return;
  retire(voices, std::move(*voices.worker));
  voices.worker.reset();
}

}  // namespace durira::voice
