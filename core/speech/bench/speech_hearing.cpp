// One hour of 16 kHz speech and silence heard by a speech worker process (the real runtime, the
// real Silero model and the stand-in Parakeet models), sent as four 15-minute parts the way the
// page sends them, against the ffmpeg command line finding the same silences (silencedetect).
// Prints time ÷ real time for both, their ratio, and the worker's peak memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/speech/speech_worker.h"

namespace {

namespace fs = std::filesystem;

// Four parts of 900 seconds make the 3600 seconds that the printed ratios divide by.
constexpr int kParts = 4;
constexpr double kPartSeconds = 900;
constexpr int kRuns = 3;

// The folder is made on the first call and shared by later ones, until main removes it. mkdtemp
// writes the final name over the X's, so it needs a string it may change.
const fs::path& folder() {
  static fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "durira-speech-bench-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
  return path;
}

// A code of -1 stands for a pipe that could not be made or a child ended by a signal, so it never
// equals a normal exit.
struct ChildEnd {
  int code = -1;
  double seconds = 0;
  long peak_kib = 0;
};

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Runs a program with `input` on its standard input and its output into `output` (or
// /dev/null); `as_worker` runs the speech worker in the child instead of exec.
ChildEnd run(const std::vector<std::string>& args, const std::string& input, const std::string& output,
             bool as_worker) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  // Taken before the fork, so the time includes starting the process and whatever it loads.
  double start = now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[0], 0);
    // While the child held this end itself, its standard input would never reach end of file.
    close(pipe_fds[1]);
    int out = open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(out, 1);
    dup2(null_fd, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // _exit leaves the child without flushing stdio buffers copied from the parent or running its
    // static destructors.
    if (as_worker) _exit(durira::speech::speech_worker_main(static_cast<int>(args.size()), argv.data()).value_or(3));
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_fds[0]);
  // The requests can be written before waiting because the child's answers go to a file, not to a
  // pipe the parent would have to empty.
  if (!input.empty() && write(pipe_fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    std::fprintf(stderr, "the requests could not be written\n");
  // Closing the last write end is what gives the child end of file on its input.
  close(pipe_fds[1]);
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, so the peak memory of the tools run earlier is not
  // mixed in.
  wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, now() - start, usage.ru_maxrss};
}

bool made(const std::vector<std::string>& args) { return run(args, "", "", false).code == 0; }

// A 15-minute part: two spoken phrases with two seconds of silence between them, over and over.
std::string part() {
  // The padding alone makes the pair at least 0.5 + 2 + 2 = 4.5 seconds long. "repeat 200" plays
  // it 201 times, at least 904.5 seconds, so the trim to 900 always has enough sound. The rate of
  // 16000 matters, as hear_part refuses others.
  fs::path f = folder();
  std::string one = (f / "one.wav").string(), two = (f / "two.wav").string(), pair = (f / "pair.wav").string();
  std::string out = (f / "part.wav").string();
  bool ok =
      made({"/usr/bin/espeak-ng", "-w", (f / "one-raw.wav").string(), "hello there, this is the first sentence"}) &&
      made({"/usr/bin/espeak-ng", "-w", (f / "two-raw.wav").string(), "and here comes the second one"}) &&
      made({"/usr/bin/sox", (f / "one-raw.wav").string(), "-r", "16000", "-b", "16", one, "pad", "0.5", "2"}) &&
      made({"/usr/bin/sox", (f / "two-raw.wav").string(), "-r", "16000", "-b", "16", two, "pad", "0", "2"}) &&
      made({"/usr/bin/sox", one, two, pair}) &&
      made({"/usr/bin/sox", pair, "-b", "16", "-e", "signed-integer", out, "repeat", "200", "trim", "0",
            std::to_string(static_cast<int>(kPartSeconds))});
  if (!ok) std::fprintf(stderr, "could not make the part\n");
  return out;
}

std::string pack() {
  std::string folder_path = (folder() / "pack").string();
  bool ok =
      made({"/usr/bin/python3", DURIRA_SOURCE_DIR "/core/speech/tests/fixtures/make_stand_in_models.py", folder_path});
  fs::create_directories(folder_path + "/vad");
  // Climbs two levels from the binary: for /b/app/durira the model is taken from /b/speech-test.
  fs::copy_file(fs::path(DURIRA_BINARY).parent_path().parent_path() / "speech-test/silero_vad.onnx",
                folder_path + "/vad/silero_vad.onnx", fs::copy_options::overwrite_existing);
  if (!ok) std::fprintf(stderr, "could not make the stand-in models\n");
  return folder_path;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; with three
// runs the middle one is v[1], and a single slow run does not move the result.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const double hour = kParts * kPartSeconds;
  std::string wav = part(), models = pack();
  std::string runtime = (fs::path(DURIRA_BINARY).parent_path() / "speech").string();
  std::string requests;
  // One JSON request per line, each naming the same file, so a single part on disk serves for the
  // whole hour.
  for (int i = 0; i < kParts; ++i) requests += "{\"recognise\":\"" + wav + "\"}\n";
  std::string answers = (folder() / "answers.jsonl").string();

  std::vector<double> worker, reference;
  long peak_kib = 0;
  // Worker and reference take turns within each run, so a slow spell of the machine is likelier to
  // touch both.
  for (int r = 0; r < kRuns; ++r) {
    ChildEnd end = run({"durira", "--speech-worker", runtime, models, "1", "captions", ""}, requests, answers, true);
    std::ifstream in(answers);
    int heard = 0;
    // Adds 1 for each line that starts as a heard part, so a complete run counts four.
    for (std::string line; std::getline(in, line);) heard += line.starts_with("{\"heard\"");
    if (end.code != 0 || heard != kParts) std::fprintf(stderr, "the worker heard %d of %d parts\n", heard, kParts);
    worker.push_back(end.seconds);
    peak_kib = std::max(peak_kib, end.peak_kib);

    double seconds = 0;
    // The reference starts a new process for each part and sums their times, while the worker
    // hears all four in one process.
    for (int i = 0; i < kParts; ++i)
      seconds += run({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", wav, "-af", "silencedetect=n=-30dB:d=0.5",
                      "-f", "null", "-"},
                     "", "", false)
                     .seconds;
    reference.push_back(seconds);
  }
  double ours = median(worker), theirs = median(reference);
  std::printf("one hour of 16 kHz speech and silence, median of %d runs\n", kRuns);
  // A ratio below 1 is faster than real time: 36 seconds for the hour prints 0.01000.
  std::printf("  speech worker (Silero VAD + stand-in Parakeet): %.2f s, time / real time %.5f\n", ours, ours / hour);
  std::printf("  ffmpeg silencedetect (reference):               %.2f s, time / real time %.5f\n", theirs,
              theirs / hour);
  std::printf("  worker / reference: %.2f\n", ours / theirs);
  // Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB.
  std::printf("  worker peak memory: %.1f MiB\n", peak_kib / 1024.0);
  std::error_code ignored;
  // The error_code overload does not throw for a file that cannot be removed, so the bench still
  // ends normally.
  fs::remove_all(folder(), ignored);
  return 0;
}
