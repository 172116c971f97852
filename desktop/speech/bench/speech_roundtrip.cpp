// Recognition through IPC: 100 short spoken parts sent back to back as speech_recognise calls to the
// real host and dispatcher, heard by one kept speech worker (the real runtime and Silero model, the
// stand-in Parakeet models), beside the same parts asked of a speech worker directly over its pipes.
//   build/bench_speech_roundtrip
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

#include "core/platform/files.h"
#include "core/platform/worker_process.h"
#include "core/speech/receipts.h"
#include "core/speech/runtime.h"
#include "core/speech/speech_worker.h"
#include "core/speech/worker_lines.h"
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

constexpr int kParts = 100;
// The build folder, two levels above the program: for build/desktop/durira it is build.
const fs::path kBuild = fs::path(DURIRA_BINARY).parent_path().parent_path();
const char* const kCaptionsFiles[] = {"parakeet/encoder.int8.onnx", "parakeet/decoder.int8.onnx",
                                      "parakeet/joiner.int8.onnx", "parakeet/tokens.txt", "vad/silero_vad.onnx"};

// Throws on any non-zero status, so a missing tool ends the bench before anything is measured.
void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Takes a copy because nth_element reorders it. With an even count it gives the upper middle
// value: for 100 values that is index 50, the 51st smallest. The list must not be empty.
double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The stand-in captions pack, downloaded and checked as far as the receipts tell, and the settings
// that name its files.
fs::path make_pack(const fs::path& base) {
  const fs::path models = base / "models";
  // The literals around DURIRA_SOURCE_DIR join at compile time, so the macro must itself be a
  // string literal.
  run("/usr/bin/python3 " DURIRA_SOURCE_DIR "/core/speech/tests/fixtures/make_stand_in_models.py " + models.string());
  fs::create_directories(models / "vad");
  fs::copy_file(kBuild / "speech-test/silero_vad.onnx", models / "vad/silero_vad.onnx");
  const fs::path pack = base / "data/app.durira.desktop/models/captions-parakeet-tdt-0.6b-v3";
  nlohmann::json files;
  // The hash, size and modified time are taken from the copy in the pack, not from its source,
  // because the receipt has to describe the file it lies beside.
  for (const char* file : kCaptionsFiles) {
    fs::create_directories((pack / file).parent_path());
    fs::copy_file(models / file, pack / file);
    const std::string sha = *speech::file_sha256_hex(pack / file);
    const uint64_t size = fs::file_size(pack / file);
    files[file] = {{"url", "https://localhost/x"}, {"sha256", sha}, {"size_bytes", size}};
    std::ofstream(speech::receipt_path(pack / file))
        << speech::receipt_json({sha, size, *speech::modified_nanoseconds(pack / file)});
  }
  // Repeats the hashes and sizes that the receipts hold, so that both describe the same files. The
  // single-element list after hosts becomes a JSON array, while the name and value pairs become
  // objects.
  std::ofstream(base / "packs.json")
      << nlohmann::json{{"hosts", {"localhost"}}, {"packs", {{"captions-parakeet-tdt-0.6b-v3", files}}}}.dump();
  return pack;
}

std::string make_part(const fs::path& base) {
  const fs::path raw = base / "part-22k.wav", part = base / "part.wav";
  run("/usr/bin/espeak-ng -w " + raw.string() + " 'hello there, this is a short part'");
  // Converts the speech to 16 kHz mono with 16-bit samples and adds 0.3 s of silence at each end.
  // The length printed in main relies on this format.
  run("/usr/bin/sox " + raw.string() + " -r 16000 -c 1 -b 16 -e signed-integer " + part.string() + " pad 0.3 0.3");
  return part.string();
}

// Stands where the app expects a page; every message is dropped and reported as not sent.
struct NoPage : ipc::MessageSink {
  bool send(std::string) override { return false; }
};

// Asks a speech worker of its own directly over its pipes, as the main process's ask does.
class DirectWorker {
 public:
  DirectWorker(const fs::path& pack, const std::string& part) {
    const std::string runtime = (fs::path(DURIRA_BINARY).parent_path() / "speech").string();
    auto started = platform::WorkerProcess::start(
        DURIRA_BINARY, {"--speech-worker", runtime, pack.string(),
                        std::to_string(speech::speech_worker_threads(workers::physical_cores())), "captions", ""});
    if (!started) throw std::runtime_error(started.error());
    worker_ = std::move(*started);
    std::string line;
    // Waits up to 60 s for the ready line, so the worker's start is over before ask times
    // anything. The quotes belong to the line, which is a JSON string.
    if (worker_->read_line(line, std::chrono::seconds(60)) != platform::WorkerProcess::Read::Line ||
        line != "\"ready\"")
      throw std::runtime_error("the worker did not start: " + line);
    // Encoded once here so that ask does not time it. The last character is cut off before the
    // text is handed to the worker's own write_line.
    request_ = *speech::write_line(speech::SpeechAsked(speech::Recognise{part}));
    request_.pop_back();
  }
  // Sends the request and returns the milliseconds until its answer arrives.
  double ask() {
    const auto start = Clock::now();
    worker_->write_line(request_);
    std::string line;
    // Lines other than the heard answer are skipped, and the 60 s limit starts anew for each line.
    // A timeout or a closed pipe ends the loop and throws.
    while (worker_->read_line(line, std::chrono::seconds(60)) == platform::WorkerProcess::Read::Line)
      if (line.starts_with("{\"heard\""))
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    throw std::runtime_error("no answer");
  }

 private:
  std::unique_ptr<platform::WorkerProcess> worker_;
  std::string request_;
};

// Each part goes once through IPC and once to the direct worker, in turn, so both meet the same load.
void measure(const fs::path& pack, const std::string& part, std::vector<double>& ipc, std::vector<double>& own) {
  app::MainLoop loop;
  // The main loop needs a thread of its own, because this one is busy as the client.
  std::thread main([&] { loop.run(); });
  app::ThreadPool runtime{2, 2}, blocking{0, 4}, network{0, 4};
  app::States states;
  states.speech.program = DURIRA_BINARY;
  NoPage page;
  app::App app{loop, runtime, blocking, network, states, page};
  ipc::Dispatcher dispatcher = app::make_dispatcher(app);
  app::register_commands(dispatcher);
  auto server = host::Server::start({.secret = bench::kSecret, .calls = &dispatcher});
  if (!server) throw std::runtime_error(server.error());
  {
    // The inner scope closes the client and ends the direct worker before the host and its threads
    // are shut down.
    bench::Client client((*server)->port());
    const std::string bytes = read_file(part);
    client.post("speech_recognise", "application/octet-stream", bytes);  // starts the kept worker
    DirectWorker worker(pack, part);
    // A first request that is not counted, matching the one sent through IPC above, so neither
    // side's first answer enters the medians.
    worker.ask();
    for (int i = 0; i < kParts; ++i) {
      const auto start = Clock::now();
      const std::string answer =
          client.post("speech_recognise", "application/octet-stream", bytes, "x-durira-pack: captions\r\n");
      // The time is taken before the answer is searched, so the check below costs the measurement
      // nothing.
      ipc.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      // An error answer could come back fast and flatter the median, so an answer without text
      // stops the bench.
      if (answer.find("\"text\"") == std::string::npos) throw std::runtime_error("no text: " + answer);
      own.push_back(worker.ask());
    }
    client.post("speech_end", "application/json", "{}");
  }
  // The main loop is asked to exit before the join, which would otherwise wait for ever.
  loop.request_exit(0);
  main.join();
  runtime.stop();
  (*server)->stop();
}

}  // namespace

int main() {
  // A writable array, since mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/durira-speech-bench-XXXXXX";
  const fs::path base = ::mkdtemp(pattern);
  ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
  ::setenv("DURIRA_TEST_SPEECH_PACKS", (base / "packs.json").c_str(), 1);
  // Builds the pack under base/data, the folder that XDG_DATA_HOME was just pointed at. The
  // variables are set before measure starts any threads or workers, which inherit them.
  const fs::path pack = make_pack(base);
  const std::string part = make_part(base);
  std::vector<double> ipc_times, worker_times;
  measure(pack, part, ipc_times, worker_times);
  const double ipc = median(ipc_times);
  const double worker = median(worker_times);
  // Leaves out the 44-byte WAV header and divides by 32000 bytes a second, which is 16000 samples
  // of 2 bytes. A file of 64044 bytes is thus 2.00 s.
  std::printf("parts: %d of %.2f s of speech\n", kParts, double(fs::file_size(part) - 44) / 32000.0);
  std::printf("speech_recognise through IPC, median round trip: %.2f ms\n", ipc);
  std::printf("the worker over its pipes, median per part:      %.2f ms\n", worker);
  // The overhead is the difference of the two medians: 12 ms against 10 ms prints 2 ms and 20 %.
  std::printf("IPC and process overhead: %.2f ms, %.1f %% of the worker's time\n", ipc - worker,
              100.0 * (ipc - worker) / worker);
  fs::remove_all(base);
  return 0;
}
