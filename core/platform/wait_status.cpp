/*
 * Splits a waitpid status into an exit code or a signal, testing for the signal first because the
 * exit code has meaning only after a normal exit.
 */
#include "core/platform/wait_status.h"

#include <sys/wait.h>

#include <cerrno>

namespace durira::platform {

ProcessEnd decode_wait_status(int status) {
  if (WIFSIGNALED(status)) return {-1, WTERMSIG(status)};
  return {WEXITSTATUS(status), 0};
}

ProcessEnd wait_for_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return decode_wait_status(status);
}

}  // namespace durira::platform
