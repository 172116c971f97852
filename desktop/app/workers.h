// The worker programs the same executable becomes when its first argument names one.
#pragma once

#include <optional>

namespace durira::app {

// Each returns nothing unless argv[1] is its switch; otherwise it runs that worker and returns its exit code.
std::optional<int> media_worker_entry(int argc, char** argv);
std::optional<int> speech_worker_entry(int argc, char** argv);
std::optional<int> voice_worker_entry(int argc, char** argv);

// Runs a worker or `--forget-keys` when the command line asks for one; nothing when the editor is to start.
std::optional<int> worker_mode(int argc, char** argv);

}  // namespace durira::app
