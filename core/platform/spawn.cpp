/*
 * Builds everything a child needs from a SpawnOptions and hands it to posix_spawnp in one call.
 * The descriptor actions come first, then the signal and session attributes, then the environment
 * and argument arrays, which point into local strings that outlive the call. start_process does
 * this work and returns an errno value, while spawn_child calls it and puts a nonzero value into
 * words.
 */
#include "core/platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace durira::platform {

int start_process(const SpawnOptions& options, pid_t& pid) {
  if (options.argv.empty()) return EINVAL;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  bool mapped[3] = {false, false, false};
  int highest = 2;
  for (const FdMapping& m : options.fds) {
    posix_spawn_file_actions_adddup2(&actions, m.ours, m.child);
    if (m.child >= 0 && m.child < 3) mapped[m.child] = true;
    highest = std::max(highest, m.child);
  }
  // closefrom below starts above 2 at the earliest, so a standard stream without a mapping would
  // otherwise be inherited from this process.
  for (int std_fd = 0; std_fd < 3; ++std_fd)
    if (!mapped[std_fd])
      posix_spawn_file_actions_addopen(&actions, std_fd, "/dev/null", std_fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // The child gets the descriptors it is handed and no other, whether or not ours close on exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, highest + 1);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  // The signal mask survives exec, so without this the child would start with whatever the calling
  // thread has blocked.
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    bool replaced = false;
    // The '=' must follow the key at once: an override of "PATH" drops "PATH=/bin" but keeps
    // "PATH_X=1", whose fifth character is '_'.
    for (const auto& [key, value] : options.env_overrides)
      if (entry.size() > key.size() && entry.substr(0, key.size()) == key && entry[key.size()] == '=') replaced = true;
    if (!replaced) env_text.emplace_back(entry);
  }
  for (const auto& [key, value] : options.env_overrides) env_text.push_back(key + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once env_text is complete, because a push_back could move the strings.
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // posix_spawnp returns the error number itself, so rc is passed on without reading errno.
  int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc;
}

Result<pid_t> spawn_child(const SpawnOptions& options) {
  if (options.argv.empty()) return fail("could not start a program: no program was named");
  pid_t pid = 0;
  if (int rc = start_process(options, pid); rc != 0)
    return fail("could not start " + options.argv[0] + ": " + std::strerror(rc));
  return pid;
}

}  // namespace durira::platform
