// How long a small call waits while 20 media_read calls of 32 MiB run at once: a 4 KiB media_read of another file
// and an autosave append, each timed idle and under the load, medians side by side with their ratio.
// Run: build/bench_media_read_contention
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/media/media_reads.h"
#include "core/project/autosave.h"

namespace durira {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kLargeRead = uint64_t{32} << 20;
constexpr int kLargeReaders = 20;
// Four readers share each file, since 20 readers are spread over 5 files.
constexpr int kLargeFiles = 5;
constexpr int kSamples = 300;

void write_file(const fs::path& path, uint64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
  // The last block is cut to what is left, so that the file gets the asked size even when it is no
  // multiple of 1 MiB.
  for (uint64_t done = 0; done < bytes; done += block.size())
    out.write(block.data(), std::min<uint64_t>(block.size(), bytes - done));
  if (!out) throw std::runtime_error("could not write " + path.string());
}

// The median of `samples` timings of `call`, in microseconds.
double median_us(const std::function<void()>& call) {
  std::vector<double> times;
  for (int i = 0; i < kSamples; ++i) {
    auto start = std::chrono::steady_clock::now();
    call();
    times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    // The pause lies outside the timed span; it spaces the calls out, so 300 samples take at least
    // 150 ms.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // Partial sorting is enough to put the middle value in place; with 300 samples this is index
  // 150, the upper of the two middle ones.
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

// Times both small calls alone, then again while the readers loop, and prints the two medians of
// each. The idle figures must be taken before any reader starts.
int run() {
  std::string pattern = (fs::temp_directory_path() / "durira-bench-XXXXXX").string();
  // mkdtemp writes the real name over the X characters in place, so pattern names the new
  // directory afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  const fs::path root = fs::canonical(pattern);
  fs::create_directories(root / ".durira/autosave");
  fs::create_directories(root / "media");
  for (int i = 0; i < kLargeFiles; ++i)
    write_file(root / "media" / ("large-" + std::to_string(i) + ".mp4"), kLargeRead);
  write_file(root / "media/small.mp4", 1 << 20);
  Projects projects;
  if (!projects.set_open_project(root).ok()) throw std::runtime_error("could not open the bench project");
  const std::string line(200, 'a');

  // The last two arguments are the start and the end of the range, so this reads 4 KiB from the 1
  // MiB file.
  auto small_read = [&] {
    if (!media_read(projects, "media/small.mp4", 4096, 8192).ok()) throw std::runtime_error("small read failed");
  };
  auto append = [&] {
    auto open = projects.open_project_root();
    if (!open.ok() || !autosave_append(*open, line).ok()) throw std::runtime_error("append failed");
  };
  // Warm the page cache and the handles.
  for (int i = 0; i < kLargeFiles; ++i) {
    (void)media_read(projects, "media/large-" + std::to_string(i) + ".mp4", 0, kLargeRead);
  }
  const double idle_read = median_us(small_read);
  const double idle_append = median_us(append);

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> large_reads{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < kLargeReaders; ++i) {
    // i is captured by value because the loop changes it while the threads run.
    readers.emplace_back([&, i] {
      const std::string path = "media/large-" + std::to_string(i % kLargeFiles) + ".mp4";
      // The flag is looked at between reads, so the join below waits for reads already under way
      // to finish.
      while (!stop) {
        if (media_read(projects, path, 0, kLargeRead).ok()) ++large_reads;
      }
    });
  }
  // Gives the threads time to start, so that the loaded timings do not begin on an idle machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double loaded_read = median_us(small_read);
  const double loaded_append = median_us(append);
  stop = true;
  for (auto& reader : readers) reader.join();

  std::printf("small media_read idle_median_us=%.1f while_20_large_reads_median_us=%.1f ratio=%.2f\n", idle_read,
              loaded_read, loaded_read / idle_read);
  std::printf("autosave append idle_median_us=%.1f while_20_large_reads_median_us=%.1f ratio=%.2f\n", idle_append,
              loaded_append, loaded_append / idle_append);
  // This count also covers the 200 ms before the loaded timings began.
  std::printf("large reads of 32 MiB done meanwhile: %llu\n", static_cast<unsigned long long>(large_reads.load()));
  projects.close_open_project();
  fs::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace durira

int main() { return durira::run(); }
