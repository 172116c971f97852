/*
 * Turns the process into a speech worker: it loads the engine, announces that it is ready, then
 * answers request lines one after another. A background thread reads the input and passes lines
 * through a shared channel, so the main loop can wait with a time limit. Takes go to files, while
 * standard output carries just progress and answer lines. A request that fails is answered and the
 * loop goes on; a stop, a long silence, the end of input or a closed output ends it with code 0.
 */
#include "core/voice/worker/voice_worker.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "core/speech/packs.h"
#include "core/speech/request_pump.h"
#include "core/speech/runtime.h"
#include "core/speech/wav.h"

namespace durira::voice {
namespace {

using speech::Failed;
using speech::VoiceSaid;

// Writes the whole file at `path`, creating or replacing it; the system's error text on failure.
std::optional<std::string> write_file(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return std::string(std::strerror(errno));
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Saved at once, because fclose may overwrite errno.
  int saved = errno;
  // Buffered bytes may reach the file only when it is closed, so a full disk can first show up
  // here. An earlier write error keeps its own text.
  if (std::fclose(file) != 0 && written) {
    written = false;
    saved = errno;
  }
  if (!written) return std::string(std::strerror(saved));
  return std::nullopt;
}

Result<std::unique_ptr<VoiceEngine>> start_up(const std::string& runtime, const std::string& pack, int threads) {
  auto manifest = speech::runtime_manifest_parse(speech::kBuiltInRuntimeManifest);
  if (!manifest) return fail(manifest.error());
  // A manifest that parses but holds nothing means this build has no voices, which is told apart
  // from a manifest that fails to parse.
  if (!*manifest) return fail(std::string(kVoicesNotInThisBuild));
  return voice_engine_load(runtime, **manifest, speech::voice_pack_paths(pack), threads);
}

}  // namespace

int voice_threads_argument(std::string_view text) {
  // from_chars accepts no plus sign, so one is removed first. A second sign then gives 1.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '-' || text.front() == '+') return 1;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects overflow and trailing characters: "8x" stops before the end and gives 1.
  if (ec != std::errc() || end != text.data() + text.size()) return 1;
  return value >= 1 && value <= 256 ? static_cast<int>(value) : 1;
}

bool voice_worker_say(const VoiceSaid& answer) {
  std::string line = speech::write_line(answer);
  // Output to a pipe is buffered, so without the flush the reader would wait for lines already
  // written.
  return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
}

VoiceSaid speak_take(VoiceEngine& engine, const speech::Speak& speak) {
  auto spoken = voice_engine_say(engine, speak.text, speak.voice, speak.speed,
                                 [](double share) { voice_worker_say(speech::Progress{share}); });
  if (!spoken) return Failed{spoken.error()};
  if (auto problem = write_file(speak.to, speech::wav_write_mono16(spoken->samples, kTakeRate)))
    return Failed{"the take could not be written: " + *problem};
  return speech::TakeFacts{double(spoken->samples.size()) / kTakeRate, std::move(spoken->guessed)};
}

int voice_request_loop(VoiceEngine& engine, int input, std::chrono::milliseconds idle) {
  // The thread holds its own share of the channel, so the channel outlives this function while the
  // detached pump is still reading.
  auto channel = std::make_shared<speech::RequestChannel>();
  // The pump may stay blocked in its read when the loop ends; the process ends it.
  std::thread([channel, input] { speech::worker_request_pump(input, *channel); }).detach();
  for (;;) {
    auto line = channel->receive(idle);
    // Silence for the idle time and the end of the input both arrive as an empty result.
    if (!line) return 0;
    auto asked = speech::read_voice_asked(*line);
    VoiceSaid answer;
    if (!asked)
      answer = Failed{std::string(kRequestNotUnderstood)};
    else if (std::holds_alternative<speech::Stop>(*asked))
      return 0;
    else
      answer = speak_take(engine, std::get<speech::Speak>(*asked));
    if (!voice_worker_say(answer)) return 0;
  }
}

std::optional<int> voice_worker_main(int argc, char** argv) {
  // An empty result tells the caller that this is not a worker start. A wrong argument count gives
  // 2 instead, with no output.
  if (argc < 2 || std::string_view(argv[1]) != "--voice-worker") return std::nullopt;
  if (argc != 5) return 2;
  // A closed output makes a write fail rather than end the process.
  ::signal(SIGPIPE, SIG_IGN);
  auto engine = start_up(argv[2], argv[3], voice_threads_argument(argv[4]));
  if (!engine) {
    voice_worker_say(Failed{engine.error()});
    return 1;
  }
  // Sent only after the engine has loaded, so a reader that sees it can send requests at once.
  if (!voice_worker_say(speech::Ready{})) return 0;
  return voice_request_loop(**engine, STDIN_FILENO,
                            std::chrono::duration_cast<std::chrono::milliseconds>(kVoiceIdleLimit));
}

}  // namespace durira::voice
