// The cost of making one log line: cutting, masking and formatting, for short and oversized texts.
#include <benchmark/benchmark.h>

#include <string>

#include "desktop/logging/log_file.h"

namespace {

void BM_ShortLine(benchmark::State& state) {
  const std::string text = "the project was saved to /home/ann/Videos/My Trip/project.json: 18234 bytes";
  for (auto _ : state)
    benchmark::DoNotOptimize(durira::logging::format_line("2026-03-01T09:15:02.047Z", 4312, 2, text));
}
BENCHMARK(BM_ShortLine);

void BM_OversizedLine(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0)))
    text += "opening C:\\Videos\\clip.mp4 with key sk0123456789abcdefghijklmnop\r\n ";
  for (auto _ : state) benchmark::DoNotOptimize(durira::logging::format_line("T", 1, 0, text));
}
BENCHMARK(BM_OversizedLine)->Arg(2000)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
