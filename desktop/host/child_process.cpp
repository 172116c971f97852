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
  ASSIGN_OR_RETURN(Pipe pipe, make_pipe());
  auto pid = spawn_child({argv, {{pipe.write.get(), 1}}, {}});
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
