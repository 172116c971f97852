// The voice ask: one take made by the kept voice worker (started when there is none), its progress
// handed on, with the generation deciding whether a `voice_end` came in between.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/base/result.h"
#include "core/speech/worker_lines.h"
#include "desktop/voice/voice_state.h"

namespace durira::voice {

using ipc::CodedError;

inline constexpr std::string_view kStartedWrongly = "the voice worker started wrongly";

struct TakeAsk {
  std::filesystem::path runtime_folder;
  std::filesystem::path pack_folder;
  speech::Speak speak;  // `to` is the take's path
  std::uint64_t generation = 0;
  std::function<void(double)> progress;
  std::chrono::nanoseconds answer_limit = workers::kAnswerLimit;
};

// The program the worker is started from: `voices.program`, else this program.
std::string voice_program(const Voices& voices);

// Run while the caller holds `voices.worker_lock`. Any failure leaves no worker behind.
Result<speech::TakeFacts, CodedError> voice_worker_ask(Voices& voices, const TakeAsk& ask);

// `voice_end`: raises the generation, kills the newest worker and drops an idle one.
void end_voices(Voices& voices);
// `voice_rest`: lets an idle worker go; nothing while a take is being made.
void rest_voices(Voices& voices);

}  // namespace durira::voice
