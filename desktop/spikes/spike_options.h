// The performance harness's command-line options, read on every start: a bad value stops the editor
// from starting as well.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace durira::spikes {

struct SpikeOptions {
  std::string clip;
  std::string out;
  std::string label = "unlabelled";
  double warmup_seconds = 2.0;
  double preview_seconds = 20.0;
  double export_seconds = 30.0;
  std::chrono::milliseconds timeout{900'000};
};

// The text as a finite number of seconds greater than zero, or "{option} takes a positive number of seconds".
Result<double> positive_seconds(std::string_view option, std::string_view text);

// The arguments after the program name. Nothing when `--spike` was not given (editor mode); the
// message of the first bad option otherwise.
Result<std::optional<SpikeOptions>> read_harness_options(const std::vector<std::string>& args);

}  // namespace durira::spikes
