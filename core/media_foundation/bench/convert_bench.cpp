// Converting a 1080p clip in a media worker process against the ffmpeg command line doing the
// same conversion at matching settings, in one run. Prints the ratio of the two at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/media_foundation/encoder_setup.h"
#include "core/media_foundation/media_worker.h"

namespace {

namespace fs = std::filesystem;

// The folder is made on the first call and the same path returned afterwards. mkdtemp replaces the
// X characters in place, so the pattern has to be a writable string.
const fs::path& folder() {
  static fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "durira-convert-bench-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
  return path;
}

// Processor seconds (user and system) used by the last child that run() waited for.
double child_cpu_seconds = 0;

// Runs a program (argv[0] a path) with standard input an open, silent pipe and standard output
// and error discarded; `as_worker` runs the media worker in the child instead of exec.
int run(const std::vector<std::string>& args, bool as_worker) {
  // The parent keeps the write end open until the child has ended, so the child's standard input
  // gives neither data nor an end of file.
  int input[2];
  if (pipe(input) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(input[0], 0);
    // The child drops its copy of the write end; otherwise it would hold its own input open even
    // if the parent went away.
    close(input[1]);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    // execv needs an array ended by a null pointer. The pointers borrow the text of args, which
    // the child's copy of memory keeps alive.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // _exit skips the exit handlers and unflushed output buffers inherited from the parent. Status
    // 3 stands for a worker main that returned no value.
    if (as_worker) _exit(durira::media::media_worker_main(static_cast<int>(args.size()), argv.data()).value_or(3));
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(input[0]);
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, so earlier runs do not add to it. Microseconds are
  // divided by 1e6: 2 s and 500000 µs make 2.5.
  wait4(pid, &status, 0, &usage);
  child_cpu_seconds =
      usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  close(input[1]);
  // A child ended by a signal has no exit status and gives -1, the same as a failed pipe.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes a five-second clip once, with H.265 video and six-channel AC-3 sound, so both contenders
// must decode, mix down and encode again.
const std::string& source() {
  static std::string path = [] {
    std::string out = (folder() / "source-1080p.mkv").string();
    int rc = run({"/usr/bin/ffmpeg",
                  "-nostdin",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  "testsrc2=size=1920x1080:rate=30",
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=frequency=440:sample_rate=48000",
                  "-t",
                  "5",
                  "-c:v",
                  "libx265",
                  "-preset",
                  "ultrafast",
                  "-x265-params",
                  "log-level=none",
                  "-c:a",
                  "ac3",
                  "-ac",
                  "6",
                  out},
                 false);
    // A failure is only printed and the path still returned; the benchmarks then report their own
    // failed runs.
    if (rc != 0) std::fprintf(stderr, "could not make the 1080p clip\n");
    return out;
  }();
  return path;
}

// Shared results: the reporter fills in the two times, the benchmark functions the two processor
// means, and main divides them.
double worker_seconds = 0, command_line_seconds = 0, worker_cpu = 0, command_line_cpu = 0;

void BM_MediaWorkerConvert(benchmark::State& state) {
  std::string target = (folder() / "worker.mp4").string();
  // Fetched before the loop, so making the clip is not timed.
  const std::string& clip = source();
  double cpu = 0;
  for (auto _ : state) {
    if (run({"durira", "--media-worker", "convert", clip, target}, true) != 0) state.SkipWithError("the worker failed");
    cpu += child_cpu_seconds;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  worker_cpu = cpu / static_cast<double>(state.iterations());
}

void BM_FfmpegCommandLine(benchmark::State& state) {
  std::string target = (folder() / "command-line.mp4").string();
  const std::string& clip = source();
  // Both values come from encoder_setup for 1920x1080 at 30/1, which keeps the command line at
  // matching settings if those formulas change.
  std::string bit_rate = std::to_string(durira::media::video_bit_rate(1920, 1080, 30, 1));
  std::string key_frames = std::to_string(durira::media::key_frame_interval(30, 1));
  double cpu = 0;
  for (auto _ : state) {
    // The equal -g and -keyint_min values, with scene cuts off, put key frames at a fixed
    // distance.
    int rc = run(
        {"/usr/bin/ffmpeg", "-nostdin", "-y",       "-i",          clip,       "-map",         "0:v:0",      "-map",
         "0:a:0",           "-c:v",     "libx264",  "-preset",     "veryfast", "-profile:v",   "high",       "-b:v",
         bit_rate,          "-g",       key_frames, "-keyint_min", key_frames, "-x264-params", "scenecut=0", "-pix_fmt",
         "yuv420p",         "-c:a",     "aac",      "-b:a",        "192k",     "-ac",          "2",          "-ar",
         "48000",           "-f",       "mp4",      target},
        false);
    if (rc != 0) state.SkipWithError("ffmpeg failed");
    cpu += child_cpu_seconds;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  command_line_cpu = cpu / static_cast<double>(state.iterations());
}

// Real time is used because the work happens in a child process, which the parent's own processor
// time would not show.
BENCHMARK(BM_MediaWorkerConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FfmpegCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Keeps the mean real time of each run to print their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The adjusted time is a mean per iteration in the benchmark's unit, milliseconds here despite
  // the variable names. The ratio is unaffected because both benchmarks use the same unit.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.benchmark_name().find("MediaWorker") != std::string::npos) worker_seconds = r.GetAdjustedRealTime();
      if (r.benchmark_name().find("FfmpegCommandLine") != std::string::npos)
        command_line_seconds = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Both times are above zero only if both benchmarks ran, so a filter that leaves one out prints
  // no ratio.
  if (worker_seconds > 0 && command_line_seconds > 0)
    std::printf("worker / command line: %.3f in time, %.3f in processor time\n", worker_seconds / command_line_seconds,
                worker_cpu / command_line_cpu);
  // With an error code, remove_all reports a failed cleanup without throwing.
  std::error_code ignored;
  fs::remove_all(folder(), ignored);
  return 0;
}
