/*
 * Runs speech recognition as a process of its own, which takes requests on standard input and
 * answers on standard output. The arguments are checked, the libraries and the model are opened,
 * and only then is "ready" written and the request loop entered. A detached thread reads the input
 * into a shared channel, from which the loop takes one line at a time, so parts are heard one
 * after another. The exit code is 2 for refused arguments, 1 for a failed start and 0 for an end
 * after that.
 */
#include "core/speech/speech_worker.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <thread>

#include "core/base/utf8.h"
#include "core/speech/hearing.h"
#include "core/speech/packs.h"
#include "core/speech/recognizer.h"
#include "core/speech/request_pump.h"
#include "core/speech/runtime.h"

namespace durira::speech {

// The size must equal the number of codes: with fewer, the rest would be empty texts and an empty
// language argument would be accepted.
const std::array<std::string_view, 100> WHISPER_LANGUAGES = {
    "en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt",  "tr", "pl", "ca", "nl", "ar", "sv",  "it", "id",
    "hi", "fi", "vi", "he", "uk", "el", "ms", "cs", "ro",  "da", "hu", "ta", "no", "th", "ur",  "hr", "bg",
    "lt", "la", "mi", "ml", "cy", "sk", "te", "fa", "lv",  "bn", "sr", "az", "sl", "kn", "et",  "mk", "br",
    "eu", "is", "hy", "ne", "mn", "bs", "kk", "sq", "sw",  "gl", "mr", "pa", "si", "km", "sn",  "yo", "so",
    "af", "oc", "ka", "be", "tg", "sd", "gu", "am", "yi",  "lo", "uz", "fo", "ht", "ps", "tk",  "nn", "mt",
    "sa", "lb", "my", "bo", "tl", "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su", "yue",
};

// Falls back to one thread instead of failing: "8" gives 8, while "", "+8", "8x", "0" and "257"
// give 1.
int worker_threads_argument(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !utf8::is_valid(text)) return 1;
  return value >= 1 && value <= 256 ? value : 1;
}

// Leaves one core free: 8 cores give 7 threads; 0 or 1 gives 1.
int speech_worker_threads(unsigned physical_cores) {
  return physical_cores > 1 ? static_cast<int>(physical_cores - 1) : 1;
}

// Three arguments mean captions. After "captions" a fifth argument is accepted and ignored, while
// "whisper" needs exactly five, the last being a listed code in the same case.
std::optional<WorkerArguments> read_worker_arguments(const std::vector<std::string>& args) {
  if (args.size() < 3 || args.size() > 5) return std::nullopt;
  WorkerArguments a{args[0], args[1], worker_threads_argument(args[2]), false, {}};
  if (args.size() == 3) return a;
  if (args[3] == "captions") return a;
  if (args[3] != "whisper" || args.size() != 5) return std::nullopt;
  if (!utf8::is_valid(args[4])) return std::nullopt;
  for (auto code : WHISPER_LANGUAGES)
    if (code == args[4]) {
      a.whisper = true;
      a.language = args[4];
      return a;
    }
  return std::nullopt;
}

// Without the flush, an answer to a pipe would wait in the buffer while the other side waits for
// it.
bool speech_worker_say(const SpeechSaid& answer) {
  std::string line = write_line(answer);
  return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
}

namespace {

// Start-up after the arguments: the manifest, the binding and the recogniser.
Result<std::unique_ptr<Recognizer>> start_up(const WorkerArguments& args, std::filesystem::path& silero) {
  ASSIGN_OR_RETURN(auto manifest, runtime_manifest_parse(kBuiltInRuntimeManifest));
  if (!manifest) return fail(std::string(kNotInThisBuild));
  ASSIGN_OR_RETURN(auto api, sherpa_bind(args.runtime_folder, *manifest));
  if (args.whisper) {
    auto paths = whisper_pack_paths(args.pack_folder);
    // The voice detector's model is the last path of either pack: index 3 here, 4 for captions.
    silero = paths[3];
    return whisper_open(std::move(api), paths, args.language, args.threads);
  }
  auto paths = captions_pack_paths(args.pack_folder);
  silero = paths[4];
  return parakeet_open(std::move(api), paths, args.threads);
}

}  // namespace

int speech_request_loop(const Recognizer& recognizer, const std::filesystem::path& silero, int input,
                        std::chrono::milliseconds idle) {
  // Shared with the thread by value, because the thread can outlive this function and would
  // otherwise use a destroyed channel.
  auto channel = std::make_shared<RequestChannel>();
  // The pump may stay blocked in its read when the loop ends; the process ends it.
  std::thread([channel, input] { worker_request_pump(input, *channel); }).detach();
  for (;;) {
    // The idle time starts anew at each wait, so the time spent hearing a part does not count.
    auto line = channel->receive(idle);
    if (!line) return 0;
    auto asked = read_speech_asked(*line);
    bool written;
    if (!asked) {
      written = speech_worker_say(Failed{std::string(kNotUnderstood)});
    } else if (std::holds_alternative<Stop>(*asked)) {
      return 0;
    } else {
      // A progress line that fails to be written does not stop the hearing; the result of the
      // final answer decides whether the loop goes on.
      auto heard = hear_part(recognizer, silero, std::get<Recognise>(*asked).path,
                             [](double share) { speech_worker_say(Progress{share}); });
      written = heard ? speech_worker_say(std::move(*heard)) : speech_worker_say(Failed{heard.error()});
    }
    if (!written) return 0;
  }
}

// An empty result tells the caller that this is not a worker start and leaves the process
// untouched.
std::optional<int> speech_worker_main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) != "--speech-worker") return std::nullopt;
  auto args = read_worker_arguments(std::vector<std::string>(argv + 2, argv + argc));
  if (!args) return 2;
  // A closed output makes a write fail rather than end the process.
  ::signal(SIGPIPE, SIG_IGN);
  std::filesystem::path silero;
  auto recognizer = start_up(*args, silero);
  if (!recognizer) {
    speech_worker_say(Failed{recognizer.error()});
    return 1;
  }
  if (!speech_worker_say(Ready{})) return 0;
  return speech_request_loop(**recognizer, silero, STDIN_FILENO,
                             std::chrono::duration_cast<std::chrono::milliseconds>(kIdleLimit));
}

}  // namespace durira::speech
