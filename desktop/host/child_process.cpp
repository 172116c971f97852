/*
 * Makes pipes for child programs and runs a program to its end while collecting its output.
 * run_and_capture hands the write end to the child as descriptor 1, reads until end of file and
 * only then reaps the child, so a long output cannot block it on a full pipe.
 */
#include "desktop/host/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/platform/wait_status.h"

extern char** environ;

namespace durira::host {
namespace {

constexpr int kLowestFd = 10;

// Moves a descriptor to a number no child mapping uses, so that dup2 in the child always copies.
platform::UniqueFd lift(platform::UniqueFd fd) {
  // dup2 onto the same number would leave close-on-exec set, and the child would lose the
  // descriptor.
  return platform::UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, kLowestFd));
}

}  // namespace

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("could not make a pipe: ") + std::strerror(errno));
  Pipe pipe{lift(platform::UniqueFd(fds[0])), lift(platform::UniqueFd(fds[1]))};
  if (!pipe.read.valid() || !pipe.write.valid())
    return fail(std::string("could not make a pipe: ") + std::strerror(errno));
  return pipe;
}

Result<Finished> run_and_capture(const std::vector<std::string>& argv) {
  ASSIGN_OR_RETURN(Pipe pipe, make_pipe());
  auto pid = spawn_child({argv, {{pipe.write.get(), 1}}, {}});
  // While our copy of the write end is open, read never reports end of file.
  pipe.write.reset();
  if (!pid) return fail(pid.error());
  Finished done{0, 0, {}};
  char buf[4096];
  while (true) {
    ssize_t n = ::read(pipe.read.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done.out.append(buf, static_cast<std::size_t>(n));
  }
  pipe.read.reset();
  const platform::ProcessEnd end = platform::wait_for_child(*pid);
  done.exit_code = end.code;
  done.signal = end.signal;
  return done;
}

}  // namespace durira::host
