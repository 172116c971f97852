// The voice worker: `durira --voice-worker RUNTIME PACK THREADS` loads the Kokoro engine, answers
// "ready" and then makes one take per request line until stopped, idle for 300 seconds, or its
// input ends.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "core/speech/worker_lines.h"
#include "core/voice/kokoro/kokoro_engine.h"

namespace durira::voice {

inline constexpr std::string_view kVoicesNotInThisBuild = "voices on this computer are not in this build of Durira";
inline constexpr std::string_view kRequestNotUnderstood = "the worker did not understand the request";
inline constexpr auto kVoiceIdleLimit = std::chrono::seconds(300);

// The thread count argument: 1 to 256 with an optional leading "+", else 1.
int voice_threads_argument(std::string_view text);

// Writes one answer line to standard output and flushes; false when the write fails.
bool voice_worker_say(const speech::VoiceSaid& answer);

// One request: the take written at its path, or the failed answer.
speech::VoiceSaid speak_take(VoiceEngine& engine, const speech::Speak& speak);

// Serves the request lines read from `input` until "stop", `idle` without a line, the input's end
// or an answer that cannot be written; the exit code (0).
int voice_request_loop(VoiceEngine& engine, int input, std::chrono::milliseconds idle);

// Nothing unless argv[1] is "--voice-worker"; otherwise the worker's exit code.
std::optional<int> voice_worker_main(int argc, char** argv);

}  // namespace durira::voice
