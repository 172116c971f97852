// The speech ask: one part heard by the kept speech worker, started (or started again) for the
// wanted pack and language, with the generation deciding whether a stop came in between.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/speech/worker_lines.h"
#include "desktop/speech/speech_state.h"

namespace durira::speech {

using ipc::CodedError;

struct AskFor {
  std::filesystem::path runtime_folder;
  std::filesystem::path pack_folder;
  SpeechPack kind = SpeechPack::captions;
  std::optional<std::string> language;
  std::filesystem::path part;
  std::uint64_t generation = 0;
  std::chrono::nanoseconds answer_limit = workers::kAnswerLimit;
};

// The program the worker is started from: `speech.program`, else this program.
std::string worker_program(const Speech& speech);

// Run while the caller holds `speech.worker_lock`.
Result<Heard, CodedError> speech_worker_ask(Speech& speech, const AskFor& ask);
// The ask, run once more after the worker ended by itself.
Result<Heard, CodedError> recognise_part(Speech& speech, const AskFor& ask);

// `speech_end`: raises the generation, kills the newest worker and drops the idle one.
void end_speech(Speech& speech);

}  // namespace durira::speech
