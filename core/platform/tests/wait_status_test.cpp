/*
 * Runs short shell scripts to a known end and checks how wait_for_child reports each one. The
 * children are started with posix_spawnp directly, so the result does not depend on spawn_child.
 */
#include "core/platform/wait_status.h"

#include <gtest/gtest.h>
#include <spawn.h>

#include <csignal>
#include <string>
#include <vector>

extern char** environ;

namespace durira::platform {
namespace {

pid_t start_shell(const std::string& script) {
  std::vector<std::string> args = {"sh", "-c", script};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawnp(&pid, "sh", nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

TEST(WaitStatus, AnExitCodeOrTheSignalThatEndedTheChild) {
  struct Case {
    std::string script;
    int code, signal;
  };
  // For an exit the signal is 0, and for a signal the code is -1. The kill scripts have the shell
  // signal itself through $$, and 255 is the largest code an exit can carry.
  for (const Case& c : std::vector<Case>{{"exit 0", 0, 0},
                                         {"exit 3", 3, 0},
                                         {"exit 255", 255, 0},
                                         {"kill -KILL $$", -1, SIGKILL},
                                         {"kill -TERM $$", -1, SIGTERM}}) {
    const ProcessEnd end = wait_for_child(start_shell(c.script));
    EXPECT_EQ(end.code, c.code) << c.script;
    EXPECT_EQ(end.signal, c.signal) << c.script;
  }
}

}  // namespace
}  // namespace durira::platform
