// Starting child programs directly (never through a shell): the one way the program starts another, except
// the worker processes, which need settings only fork can give them (worker_process.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/result.h"

namespace durira::platform {

// One descriptor that a child gets at a fixed number (its own copy; ours stays as it is).
struct FdMapping {
  int ours;
  int child;
};

struct SpawnOptions {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH when it has no slash
  std::vector<FdMapping> fds;     // standard input, output and error default to /dev/null
  std::vector<std::pair<std::string, std::string>> env_overrides;
  bool new_session = false;  // a session of its own, so it outlives ours
};

// Starts the program with the descriptors it is handed and no other, an empty signal mask and the default
// action for the signals the program may ignore; the error names it and says why ("could not start zenity:
// No such file or directory").
Result<pid_t> spawn_child(const SpawnOptions& options);
// The same, for callers with a sentence of their own: 0 and the child's id, or the errno value.
int start_process(const SpawnOptions& options, pid_t& pid);

}  // namespace durira::platform
