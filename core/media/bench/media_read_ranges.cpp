// media_read of 32 MiB ranges through the open project's read-handle cache, against reading the same ranges of
// the same file directly with one descriptor. The file is warm in the page cache, so both measure the copy.
// Run: build/bench_media_read_ranges
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/media/media_reads.h"
#include "core/platform/files.h"

namespace durira {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kRange = uint64_t{32} << 20;
constexpr uint64_t kRanges = 8;  // a 256 MiB file

// Builds the project and its media file on disk once, for both benchmarks to read; the destructor
// closes the project before it deletes the directory.
class BenchMedia {
 public:
  BenchMedia() {
    std::string pattern = (fs::temp_directory_path() / "durira-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = fs::canonical(pattern);
    fs::create_directories(root_ / ".durira");
    fs::create_directories(root_ / "media");
    std::ofstream out(root_ / "media/long.mp4", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    // 256 blocks of 1 MiB make up the eight ranges.
    for (uint64_t i = 0; i < kRange * kRanges / block.size(); ++i) out.write(block.data(), block.size());
    if (!out) throw std::runtime_error("could not write the bench file");
    out.close();
    if (!projects.set_open_project(root_).ok()) throw std::runtime_error("could not open the bench project");
  }
  ~BenchMedia() {
    projects.close_open_project();
    fs::remove_all(root_);
  }
  fs::path file() const { return root_ / "media/long.mp4"; }

  Projects projects;

 private:
  fs::path root_;
};

// The static is built at the first call, outside any timed loop, and lives until the program
// exits, so both benchmarks read the same file.
BenchMedia& media() {
  static BenchMedia shared;
  return shared;
}

void BM_MediaRead32MiB(benchmark::State& state) {
  BenchMedia& bench = media();
  uint64_t range = 0;
  for (auto _ : state) {
    // Ranges are read in turn and wrap around: the ninth pass starts at byte 0 again.
    const uint64_t start = (range++ % kRanges) * kRange;
    auto bytes = media_read(bench.projects, "media/long.mp4", start, start + kRange);
    // A short read counts as a failure, since it would make the reported speed too high.
    if (!bytes.ok() || bytes->size() != kRange) state.SkipWithError("media_read failed");
    // Keeps the optimizer from dropping a result that is not used otherwise.
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRange));
}
// Wall-clock time is used for the rate, so work or waiting outside this thread's CPU time counts
// too.
BENCHMARK(BM_MediaRead32MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectRead32MiB(benchmark::State& state) {
  BenchMedia& bench = media();
  // Opened once before the timed loop, so only the reads are measured.
  auto fd = platform::open_for_reading(bench.file());
  if (!fd.ok()) return state.SkipWithError("open failed");
  uint64_t range = 0;
  for (auto _ : state) {
    const uint64_t start = (range++ % kRanges) * kRange;
    auto bytes = platform::read_at(fd->get(), start, kRange);
    if (!bytes.ok() || bytes->size() != kRange) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRange));
}
BENCHMARK(BM_DirectRead32MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace durira

BENCHMARK_MAIN();
