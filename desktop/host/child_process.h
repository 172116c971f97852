// Starting child programs directly (never through a shell), with their standard streams chosen.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/platform/files.h"

namespace durira::host {

// One descriptor that a child gets at a fixed number (its own copy; ours stays as it is).
struct FdMapping {
  int ours;
  int child;
};

struct SpawnOptions {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH when it has no slash
  std::vector<FdMapping> fds;     // standard input, output and error default to /dev/null
  std::vector<std::pair<std::string, std::string>> env_overrides;
};

// Starts the program; the error names it and says why ("could not start zenity: No such file or directory").
Result<pid_t> spawn_child(const SpawnOptions& options);

struct Finished {
  int exit_code;    // -1 when a signal ended it
  int signal;       // 0 unless a signal ended it
  std::string out;  // everything it wrote on standard output
};

// Runs a program to its end and collects its standard output.
Result<Finished> run_and_capture(const std::vector<std::string>& argv);

// A pipe whose ends are above the standard numbers and close on exec.
struct Pipe {
  platform::UniqueFd read;
  platform::UniqueFd write;
};
Result<Pipe> make_pipe();

}  // namespace durira::host
