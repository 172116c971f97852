// Test support: small clips made by the ffmpeg command line into a folder of this test process,
// the media worker run as a child, and ffprobe's view of a file.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/platform/worker_process.h"
#include "core/project/tests/scratch.h"

namespace durira::media::testing {

using platform::WorkerProcess;
using namespace std::chrono_literals;

// A folder of this test process, removed when it ends.
inline const std::filesystem::path& scratch() {
  static durira::testing::ScratchFolder folder;
  return folder.path();
}

inline std::string in_scratch(const std::string& name) { return (scratch() / name).string(); }

struct ChildRun {
  std::vector<std::string> lines;
  int exit_code = -1;
};

// Runs a program to its end, collecting its output lines.
inline ChildRun run_program(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& input = {}, bool close_input = true) {
  ChildRun run;
  auto worker = WorkerProcess::start(program, args);
  EXPECT_TRUE(worker.ok()) << (worker.ok() ? "" : worker.error());
  if (!worker.ok()) return run;
  for (const auto& line : input) (*worker)->write_line(line);
  if (close_input) (*worker)->close_input();
  std::string line;
  while ((*worker)->read_line(line, 120s) == WorkerProcess::Read::Line) run.lines.push_back(line);
  run.exit_code = (*worker)->wait(60s).value_or(-1);
  return run;
}

// Makes `name` in the scratch folder with ffmpeg and the given arguments (output last).
inline std::string make_clip(const std::string& name, std::vector<std::string> args) {
  std::string path = in_scratch(name);
  std::vector<std::string> all = {"-v", "error", "-y", "-nostdin"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(path);
  ChildRun made = run_program("/usr/bin/ffmpeg", all);
  EXPECT_EQ(made.exit_code, 0) << "ffmpeg could not make " << name;
  return path;
}

inline nlohmann::json ffprobe(const std::string& path, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-v", "error", "-of", "json"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(path);
  ChildRun run = run_program("/usr/bin/ffprobe", args);
  std::string text;
  for (auto& line : run.lines) text += line + "\n";
  return nlohmann::json::parse(text, nullptr, false);
}

inline ChildRun run_worker(const std::vector<std::string>& args, const std::vector<std::string>& input = {}) {
  return run_program(DURIRA_MEDIA_WORKER_HOST, args, input);
}

// A test pattern with a tone; `seconds` long, `size` as WxH.
inline std::vector<std::string> pattern(const std::string& size, int rate, double seconds) {
  return {"-f", "lavfi",
          "-i", "testsrc2=size=" + size + ":rate=" + std::to_string(rate),
          "-f", "lavfi",
          "-i", "sine=frequency=440:sample_rate=48000",
          "-t", std::to_string(seconds)};
}

}  // namespace durira::media::testing
