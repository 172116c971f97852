// Thumbnail put and get against a real project index of 10,000 entries.
// Run: build/bench_project_index_thumbs
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <stdexcept>

#include "core/project/index/project_index.h"

namespace durira {
namespace {

namespace fs = std::filesystem;

// With 50 clips this gives 200 times for each clip, 500 ms apart from 0 to 99500. Each entry
// therefore has a key of its own and none overwrites another within a pass.
constexpr int kEntries = 10000;
constexpr size_t kJpegBytes = 12 * 1024;  // a 160-pixel-wide timeline thumbnail

// A throwaway project folder. Declare it before the index opened from it: locals are destroyed in
// reverse order, so the database closes before the folder is removed.
class BenchProject {
 public:
  BenchProject() {
    std::string pattern = (fs::temp_directory_path() / "durira-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so the pattern has to be a
    // writable string and is read back afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // SQLite creates the database file but not the folder it lies in.
    fs::create_directories(root_ / ".durira");
  }
  ~BenchProject() { fs::remove_all(root_); }
  ProjectIndex open() {
    auto index = ProjectIndex::open(root_);
    if (!index.ok()) throw std::runtime_error(index.error().text());
    return std::move(index).value();
  }

 private:
  fs::path root_;
};

// Only the first three bytes look like a JPEG, which is all put_thumb checks; the rest is filler
// that no decoder would accept.
std::string jpeg() {
  std::string bytes(kJpegBytes, '\x5A');
  bytes.replace(0, 3, "\xFF\xD8\xFF");
  return bytes;
}

std::string media_path(int i) { return "media/clip-" + std::to_string(i % 50) + "-0123456789ab.mp4"; }

// Entry 137 goes to clip 37 at 137 / 50 * 500 = 1000 ms; the integer division is what groups the
// entries into times. The lookups below must build their keys the same way.
void put_all(ProjectIndex& index, const std::string& bytes) {
  for (int i = 0; i < kEntries; ++i) {
    auto stored = index.put_thumb(media_path(i), static_cast<uint32_t>(i / 50) * 500, 160, bytes);
    if (!stored.ok()) throw std::runtime_error(stored.error().text());
  }
}

// Each put is its own committed write, as the thumbnail command stores them.
void BM_PutThumbs(benchmark::State& state) {
  BenchProject project;
  ProjectIndex index = project.open();
  std::string bytes = jpeg();
  // Both passes write the same keys, so the first inserts 10,000 rows and the second takes the
  // update branch of the upsert. The figure is an average of the two.
  for (auto _ : state) put_all(index, bytes);
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_PutThumbs)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GetThumbs(benchmark::State& state) {
  BenchProject project;
  ProjectIndex index = project.open();
  put_all(index, jpeg());
  std::vector<int> order(kEntries);
  std::iota(order.begin(), order.end(), 0);
  // Shuffling keeps the lookups from following insertion order, and the fixed seed gives the same
  // order on every run with the same library.
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  for (auto _ : state) {
    for (int i : order) {
      auto found = index.thumb(media_path(i), static_cast<uint32_t>(i / 50) * 500, 160);
      if (!found.ok() || !*found) throw std::runtime_error("thumbnail missing");
      benchmark::DoNotOptimize(found);
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_GetThumbs)->Unit(benchmark::kMillisecond);

// Lookups that find nothing, as the page's first pass over a new file does.
void BM_GetMissingThumbs(benchmark::State& state) {
  BenchProject project;
  ProjectIndex index = project.open();
  put_all(index, jpeg());
  for (auto _ : state) {
    for (int i = 0; i < kEntries; ++i) {
      // Stored times are multiples of 500, so one millisecond more misses while the path itself
      // still exists in the table.
      auto found = index.thumb(media_path(i), static_cast<uint32_t>(i / 50) * 500 + 1, 160);
      benchmark::DoNotOptimize(found);
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_GetMissingThumbs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace durira

BENCHMARK_MAIN();
