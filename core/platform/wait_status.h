// How a child process ended: the one reading of a waitpid status, and the wait that goes on through signals.
#pragma once

#include <sys/types.h>

namespace durira::platform {

struct ProcessEnd {
  int code = 0;    // the exit code; -1 when a signal ended it
  int signal = 0;  // the signal that ended it, else 0
};

ProcessEnd decode_wait_status(int status);

// Waits until `pid` has ended and reaps it, through interrupted waits.
ProcessEnd wait_for_child(pid_t pid);

}  // namespace durira::platform
