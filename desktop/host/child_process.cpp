#include "desktop/host/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace durira::host {
namespace {

constexpr int kLowestFd = 10;

// Moves a descriptor to a number no child mapping uses, so that dup2 in the child always copies.
int lift(int fd) {
  int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, kLowestFd);
  ::close(fd);
  return lifted;
}

}  // namespace

Result<std::pair<int, int>> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("could not make a pipe: ") + std::strerror(errno));
  int read_end = lift(fds[0]);
  int write_end = lift(fds[1]);
  if (read_end < 0 || write_end < 0) {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
    return fail(std::string("could not make a pipe: ") + std::strerror(errno));
  }
  return std::pair{read_end, write_end};
}

Result<pid_t> spawn_child(const SpawnOptions& options) {
  if (options.argv.empty()) return fail("could not start a program: no program was named");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  bool mapped[3] = {false, false, false};
  int highest = 2;
  for (const FdMapping& m : options.fds) {
    posix_spawn_file_actions_adddup2(&actions, m.ours, m.child);
    if (m.child >= 0 && m.child < 3) mapped[m.child] = true;
    highest = std::max(highest, m.child);
  }
  for (int std_fd = 0; std_fd < 3; ++std_fd)
    if (!mapped[std_fd])
      posix_spawn_file_actions_addopen(&actions, std_fd, "/dev/null", std_fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // The child gets the descriptors it is handed and no other, whether or not ours close on exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, highest + 1);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    bool replaced = false;
    for (const auto& [key, value] : options.env_overrides)
      if (entry.size() > key.size() && entry.substr(0, key.size()) == key && entry[key.size()] == '=') replaced = true;
    if (!replaced) env_text.emplace_back(entry);
  }
  for (const auto& [key, value] : options.env_overrides) env_text.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fail("could not start " + options.argv[0] + ": " + std::strerror(rc));
  return pid;
}

Result<Finished> run_and_capture(const std::vector<std::string>& argv) {
  auto pipe = make_pipe();
  if (!pipe) return fail(pipe.error());
  auto [read_end, write_end] = *pipe;
  auto pid = spawn_child({argv, {{write_end, 1}}, {}});
  ::close(write_end);
  if (!pid) {
    ::close(read_end);
    return fail(pid.error());
  }
  Finished done{0, 0, {}};
  char buf[4096];
  while (true) {
    ssize_t n = ::read(read_end, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(read_end);
  int status = 0;
  while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    done.exit_code = -1;
    done.signal = WTERMSIG(status);
  } else {
    done.exit_code = WEXITSTATUS(status);
  }
  return done;
}

}  // namespace durira::host
