// A take through IPC: a 200-word text sent as voice_speak calls to the real host and dispatcher and
// spoken by one kept voice worker (the real ONNX Runtime, the stand-in Kokoro model, the real CMU
// dictionary and voice files), beside the same text spoken by the engine in this process, split into
// the model's own runs, the text pipeline and the WAV encoding; what is left is IPC, process and file.
//   build/bench_voice_take
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/speech/packs.h"
#include "core/speech/receipts.h"
#include "core/speech/runtime.h"
#include "core/speech/wav.h"
#include "core/voice/kokoro/kokoro_engine.h"
#include "core/voice/text/chunks.h"
#include "desktop/app/app.h"
#include "desktop/app/shell_commands.h"
#include "desktop/host/bench/loopback_client.h"
#include "desktop/host/server.h"
#include "desktop/ipc/dispatcher.h"
#include "desktop/workers/worker_handle.h"

namespace {

using namespace durira;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An odd count, so the median is a real middle value: index 21 / 2 = 10 has ten values on either
// side. Both timing loops run i from 0 to kRuns inclusive, which makes 22 turns, and turn 0 is
// left out of the times.
constexpr int kRuns = 21;
// Two levels above the program: a binary at x/bin/app gives x here and x/bin/speech for the
// runtime below. make_pack takes the voice files from this folder.
const fs::path kBuild = fs::path(DURIRA_BINARY).parent_path().parent_path();
const fs::path kRuntime = fs::path(DURIRA_BINARY).parent_path() / "speech";

// 200 words of ordinary prose, with numbers and a name the dictionary lacks.
constexpr std::string_view kText =
    "Every video starts with a plan. Before you open the editor, write down what the viewer should feel at the "
    "end, and keep that sentence where you can see it. On Tuesday we filmed 14 short scenes in the old market, "
    "each one about 30 seconds long, and most of them were shot twice. The light changed quickly after four "
    "o'clock, so the later takes look warmer than the early ones. That is fine: a little colour correction "
    "brings them together, and nobody watching will notice the difference. The harder part is sound. Wind ruined "
    "two interviews, and the traffic behind the fish stall was louder than the woman selling mackerel. For those "
    "moments a narrator can carry the story instead. Read the script aloud once, slowly, and mark every place "
    "where you stumble; those are the sentences to rewrite. Keep each line short enough to say in one breath. "
    "When the voice is ready, place it on the timeline, trim the pauses, and let the pictures follow the words. "
    "Zorblax, our cheerful editor, likes to finish by watching the whole cut without stopping, twice, before "
    "anything is exported. Then the video goes out, and the next plan begins.";

// A non-zero status means that the shell or the command failed. main catches nothing, so the throw
// ends the bench.
void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Takes a copy because nth_element reorders its input. The list must not be empty; an even count
// would give the upper of the two middle values.
double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The clock is steady, so setting the system time during a run does not distort a figure.
// Fractions of a millisecond are kept.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The voice pack with receipts, and the settings that name its files.
fs::path make_pack(const fs::path& base) {
  const fs::path models = base / "models";
  // The script has to finish before the copying below, which takes model_uint8.onnx from the
  // folder named here.
  run("/usr/bin/python3 " DURIRA_SOURCE_DIR "/core/voice/kokoro/tests/fixtures/make_kokoro_stand_in.py " +
      models.string());
  // main points XDG_DATA_HOME at base/data, so this lies inside the data folder of the run and not
  // in the user's own.
  const fs::path pack = base / "data/app.durira.desktop/models/voice-kokoro-82m-v1.0";
  std::vector<std::pair<std::string, fs::path>> sources = {
      {"kokoro/model_uint8.onnx", models / "model_uint8.onnx"},
      {"kokoro/cmudict.dict", DURIRA_SOURCE_DIR "/core/voice/text/tests/dictionary/node_modules/cmudict.dict"},
      {"kokoro/g2p_en.npz", DURIRA_SOURCE_DIR "/core/voice/text/tests/fixtures/g2p_random.npz"}};
  // Every voice is copied, not just the one spoken, because prepare_take refuses the whole pack
  // when a single entry is not ready.
  for (auto voice : speech::KOKORO_VOICES)
    sources.push_back(
        {"voices/" + std::string(voice) + ".bin", kBuild / "voice-test/voices" / (std::string(voice) + ".bin")});
  nlohmann::json files;
  for (const auto& [file, source] : sources) {
    fs::create_directories((pack / file).parent_path());
    fs::copy_file(source, pack / file);
    // Hash, size and time are taken from the copy, not from its source: the receipt records the
    // modification time of the file beside it, so it can only be written once the copy is in
    // place.
    const std::string sha = *speech::file_sha256_hex(pack / file);
    const uint64_t size = fs::file_size(pack / file);
    files[file] = {{"url", "https://localhost/x"}, {"sha256", sha}, {"size_bytes", size}};
    std::ofstream(speech::receipt_path(pack / file))
        << speech::receipt_json({sha, size, *speech::modified_nanoseconds(pack / file)});
  }
  // The same hashes and sizes as in the receipts, so the two agree. main names this file in
  // DURIRA_TEST_SPEECH_PACKS.
  std::ofstream(base / "packs.json")
      << nlohmann::json{{"hosts", {"localhost"}}, {"packs", {{"voice-kokoro-82m-v1.0", files}}}}.dump();
  return pack;
}

// Progress has nowhere to go in this bench. make_take ignores the result of a send, so the false
// returned here does not stop a take.
struct NoPage : ipc::MessageSink {
  bool send(std::string) override { return false; }
};

// Times are in milliseconds, one per measured turn. The sample and piece counts come from the
// warm-up turn alone, as each turn speaks the same text.
struct Split {
  std::vector<double> text, engine, wav;
  size_t samples = 0, pieces = 0, words = 0;
};

// The engine in this process: the text pipeline alone, the whole say (pipeline and model runs), and
// the WAV encoding of its samples.
void measure_engine(const fs::path& pack, Split& split) {
  auto manifest = speech::runtime_manifest_parse(speech::kBuiltInRuntimeManifest);
  // The result wraps a value that can itself be empty, so a manifest that fails to parse and one
  // that is absent both end here.
  if (!manifest || !*manifest) throw std::runtime_error("this build carries no speech runtime");
  // worker_arguments passes the worker its thread count from the same physical_cores call, which
  // keeps the two measurements comparable.
  auto engine =
      voice::voice_engine_load(kRuntime, **manifest, speech::voice_pack_paths(pack), int(workers::physical_cores()));
  if (!engine) throw std::runtime_error(engine.error());
  // Holds a pointer into the engine, so the engine must outlive the context.
  voice::PhonemeContext context{(*engine)->dictionary, &(*engine)->g2p};
  for (int i = 0; i <= kRuns; ++i) {
    auto start = Clock::now();
    voice::ChunkedText chunks = voice::kokoro_chunks(context, kText);
    const double text = ms_since(start);
    start = Clock::now();
    auto spoken = voice::voice_engine_say(**engine, kText, "af_heart", 1, {});
    const double say = ms_since(start);
    if (!spoken) throw std::runtime_error(spoken.error());
    start = Clock::now();
    std::string wav = speech::wav_write_mono16(spoken->samples, voice::kTakeRate);
    const double encode = ms_since(start);
    if (i == 0) {  // warm-up: the voice file is read and cached
      split.samples = spoken->samples.size();
      split.pieces = chunks.chunks.size();
      continue;
    }
    split.text.push_back(text);
    // voice_engine_say runs the text pipeline again, so the time measured for it alone is taken
    // off: a say of 500 ms with 3 ms of text leaves 497 ms for the model runs.
    split.engine.push_back(say - text);
    split.wav.push_back(encode);
  }
}

// Runs the host as the application does, with the main loop on its own thread, and times each post
// from sending to the full answer. One worker serves every turn, so only turn 0 pays for its
// start.
std::vector<double> measure_ipc() {
  app::MainLoop loop;
  std::thread main([&] { loop.run(); });
  app::ThreadPool runtime{2, 2}, blocking{0, 4}, network{0, 4};
  app::States states;
  // Without this, voice_program would fall back to the running executable, which is the bench
  // itself and knows no --voice-worker argument.
  states.voices.program = DURIRA_BINARY;
  NoPage page;
  app::App app{loop, runtime, blocking, network, states, page};
  ipc::Dispatcher dispatcher = app::make_dispatcher(app);
  app::register_commands(dispatcher);
  auto server = host::Server::start({.secret = bench::kSecret, .calls = &dispatcher});
  if (!server) throw std::runtime_error(server.error());
  std::vector<double> times;
  {
    // The inner block destroys the client before the loop and the server are stopped.
    bench::Client client((*server)->port());
    const std::string body =
        nlohmann::json{{"text", kText}, {"voice", "af_heart"}, {"speed", 1}, {"progress", {{"__channel", "b"}}}}.dump();
    for (int i = 0; i <= kRuns; ++i) {
      const auto start = Clock::now();
      const std::string answer = client.post("voice_speak", "application/json", body);
      const double took = ms_since(start);
      // A take is length, JSON and then WAV bytes, so the RIFF mark tells it from an error. The
      // time was taken before this search, and an error is cut to 200 bytes.
      if (answer.find("RIFF") == std::string::npos) throw std::runtime_error("no take: " + answer.substr(0, 200));
      if (i > 0) times.push_back(took);  // the first starts the kept worker
    }
    // Kills the kept worker, which would otherwise stay idle while the host shuts down.
    client.post("voice_end", "application/json", "{}");
  }
  loop.request_exit(0);
  // The join must come before the thread object is destroyed, since destroying a joinable
  // std::thread ends the program.
  main.join();
  runtime.stop();
  (*server)->stop();
  return times;
}

}  // namespace

// The priority and the environment are set before any thread starts: later threads inherit the
// priority, and setenv must not race with a reader. The engine is measured before the IPC run, so
// the two never compete for the cores.
int main() {
  // The worker runs at nice 10; the engine measured here runs at the same priority.
  ::setpriority(PRIO_PROCESS, 0, 10);
  // mkdtemp writes the chosen name over the six X characters, so this must be a writable array.
  char pattern[] = "/tmp/durira-voice-bench-XXXXXX";
  const fs::path base = ::mkdtemp(pattern);
  ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
  ::setenv("DURIRA_TEST_SPEECH_PACKS", (base / "packs.json").c_str(), 1);
  const fs::path pack = make_pack(base);
  Split split;
  measure_engine(pack, split);
  const double total = median(measure_ipc());
  const double engine = median(split.engine), text = median(split.text), wav = median(split.wav);
  // A word is counted where a non-space follows a space or the start, so "o'clock," is one word
  // and "14" is another.
  size_t words = 0;
  bool in_word = false;
  for (char c : kText) {
    const bool letter = c != ' ';
    words += letter && !in_word;
    in_word = letter;
  }
  std::printf("text: %zu words, %zu pieces, %.2f s of take\n", words, split.pieces,
              double(split.samples) / voice::kTakeRate);
  std::printf("voice_speak to WAV through IPC, median:   %8.2f ms\n", total);
  std::printf("the engine's model runs, median:          %8.2f ms  (reference)\n", engine);
  std::printf("text pipeline (normalise, phonemes, ids): %8.2f ms\n", text);
  std::printf("WAV encoding:                             %8.2f ms\n", wav);
  // Each figure is the median of its own series, so the rest is an estimate: 520 - 480 - 3 - 2
  // gives 35 ms.
  std::printf("IPC, process and take file (the rest):    %8.2f ms\n", total - engine - text - wav);
  std::printf("voice_speak / model runs: %.2f; pipeline around the model: %.2f ms\n", total / engine, total - engine);
  fs::remove_all(base);
  return 0;
}
