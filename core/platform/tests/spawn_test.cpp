/*
 * Starts real shells through spawn_child and lets each one test its own session or signal state,
 * with the exit code as the answer. The last test covers the two ways a start can be refused.
 */
#include "core/platform/spawn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "core/platform/wait_status.h"

namespace durira::platform {
namespace {

// Exit code 0 when the shell test holds in the child.
int run(const std::string& test, bool new_session = false) {
  // A failed start gives -1, and so does a child ended by a signal, so neither passes for exit
  // code 0.
  auto pid = spawn_child({{"sh", "-c", test}, {}, {}, new_session});
  EXPECT_TRUE(pid.ok()) << pid.error();
  return pid.ok() ? wait_for_child(*pid).code : -1;
}

TEST(Spawn, AChildStartsInOurSessionUnlessAskedForItsOwn) {
  // A shell leads its own session exactly when its session id equals its process id.
  const std::string own = "[ \"$(ps -o sid= -p $$ | tr -d ' ')\" = \"$$\" ]";
  EXPECT_NE(run(own), 0);
  EXPECT_EQ(run(own, true), 0);
}

TEST(Spawn, SignalsWeIgnoreAreNotIgnoredByTheChild) {
  struct sigaction ignore {
  }, before_int{}, before_hup{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &before_int);
  sigaction(SIGHUP, &ignore, &before_hup);
  // SigIgn is a hexadecimal mask: SIGHUP is bit 0, SIGINT bit 1.
  const int code = run("mask=$(awk '/^SigIgn/ {print $2}' /proc/$$/status); [ $((0x$mask & 3)) -eq 0 ]");
  // The old actions come back before the check, so later tests do not run with these signals
  // ignored.
  sigaction(SIGINT, &before_int, nullptr);
  sigaction(SIGHUP, &before_hup, nullptr);
  EXPECT_EQ(code, 0);
}

TEST(Spawn, AMissingProgramIsNamedWithTheReason) {
  auto pid = spawn_child({{"durira-no-such-program"}, {}, {}});
  ASSERT_FALSE(pid.ok());
  EXPECT_EQ(pid.error(), "could not start durira-no-such-program: No such file or directory");
  pid_t none = 0;
  EXPECT_EQ(start_process({{"durira-no-such-program"}, {}, {}}, none), ENOENT);
  EXPECT_EQ(spawn_child({}).error(), "could not start a program: no program was named");
}

}  // namespace
}  // namespace durira::platform
