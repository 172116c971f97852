// Running child programs to their end, and the pipes handed to them.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/platform/files.h"
#include "core/platform/spawn.h"

namespace durira::host {

using platform::FdMapping;
using platform::spawn_child;
using platform::SpawnOptions;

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
