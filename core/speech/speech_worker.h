// The speech worker: `durira --speech-worker RUNTIME PACK THREADS [KIND [LANGUAGE]]` binds the
// speech runtime, opens the recogniser of its kind, answers "ready" and then hears one part per
// request line until stopped, idle for 300 seconds, or its input ends.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/speech/worker_lines.h"

namespace durira::speech {

extern const std::array<std::string_view, 100> WHISPER_LANGUAGES;

inline constexpr std::string_view kNotInThisBuild = "captions on this computer are not in this build of Durira";
inline constexpr std::string_view kNotUnderstood = "the worker did not understand the request";
inline constexpr auto kIdleLimit = std::chrono::seconds(300);

struct WorkerArguments {
  std::string runtime_folder;
  std::string pack_folder;
  int threads = 1;
  bool whisper = false;
  std::string language;
};

// Nothing when the list (after the switch) is not one the worker accepts.
std::optional<WorkerArguments> read_worker_arguments(const std::vector<std::string>& args);
int worker_threads_argument(std::string_view text);
int speech_worker_threads(unsigned physical_cores);

// Writes one answer line to standard output and flushes; false when the write fails.
bool speech_worker_say(const SpeechSaid& answer);

class Recognizer;

// Serves the request lines read from `input` until "stop", `idle` without a line, the input's end
// or an answer that cannot be written; the exit code (0).
int speech_request_loop(const Recognizer& recognizer, const std::filesystem::path& silero, int input,
                        std::chrono::milliseconds idle);

// Nothing unless argv[1] is "--speech-worker"; otherwise the worker's exit code.
std::optional<int> speech_worker_main(int argc, char** argv);

}  // namespace durira::speech
