// The process entry as the user meets it: the built program's exit codes and what it prints.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/net/keys/key_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// What one run left behind. The code stays -1 when the program could not be started or was ended
// by a signal; a normal exit gives 0 to 255, with 127 when execv failed.
struct Outcome {
  int code = -1;
  std::string out, err;
};

// Takes ownership of the descriptor: it reads until end of file or an error, then closes it.
std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  ::close(fd);
  return text;
}

// Runs the program with these arguments and environment changes (an empty value removes the variable).
Outcome run_durira(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    // The changes are made in the child after the fork, so the test's own environment stays as it
    // was.
    for (const auto& [name, value] : env)
      value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
    // execv wants an array of mutable pointers ending in null. They point into `args`, this
    // function's own copy, which stays alive until the program is replaced.
    std::vector<char*> argv{const_cast<char*>(DURIRA_BINARY)};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(DURIRA_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its write ends, so reading ends when the child's side is closed too. The
  // wait comes after the reading because a child blocked on a full pipe could not exit.
  Outcome outcome;
  outcome.out = read_all(out[0]);
  outcome.err = read_all(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // For example, exit(2) gives 2, while a crash by SIGSEGV gives -1.
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Tells just whether the variable is set, not whether a bus answers there.
bool has_session_bus() { return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr; }

// Expected by the tests that point the program at a bus that does not exist.
constexpr const char* kNoStoreLine =
    "Durira could not forget every key: this platform has no credential store Durira can use.\n";

// Options are read before the display is looked for, so these cases give the same result with or
// without a desktop session.
TEST(ProcessEntry, HarnessOptionErrorsPrintOneLineAndExit2) {
  const std::filesystem::path scratch =
      std::filesystem::path(std::getenv("DURIRA_TEST_TMP") ? std::getenv("DURIRA_TEST_TMP") : "/tmp") / "process-entry";
  // The folder exists and the clip does not, so the last case fails on the clip itself.
  std::filesystem::create_directories(scratch);
  const std::string missing_clip = (scratch / "no-such-clip.mp4").string();
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // The cases grow from one bad option to a complete set, so each reaches a later check. "nan"
  // matters because it compares false with every number and would slip past a plain test for zero
  // or less. The 20 second warm-up is refused without a preview length on the command line, so the
  // default length is checked as well.
  const Case cases[] = {
      {{"--clip"}, "--clip needs a value"},
      {{"--preview-seconds", "0"}, "--preview-seconds takes a positive number of seconds"},
      {{"--timeout-seconds", "nan", "--spike", "1"}, "--timeout-seconds takes a positive number of seconds"},
      {{"--spike", "2"}, "--spike 2: the app runs Spike 1; Spikes 2 and 4 have their own harnesses"},
      {{"--spike", "1"}, "--spike 1 needs --clip, the test clip (docs/spikes/spike-1.md)"},
      {{"--spike", "1", "--clip", "c.mp4"}, "--spike 1 needs --out, where the JSON goes"},
      {{"--spike", "1", "--clip", "c", "--out", "o", "--warmup-seconds", "20"},
       "--warmup-seconds must be shorter than --preview-seconds"},
      {{"--spike", "1", "--clip", missing_clip, "--out", (scratch / "r.json").string()},
       "cannot open the clip " + missing_clip + ": No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run_durira(c.args);
    EXPECT_EQ(outcome.code, 2) << c.line;
    // The whole text is compared, so a second line or a missing line end fails too.
    EXPECT_EQ(outcome.err, c.line + "\n");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(ProcessEntry, WithoutADesktopSessionTheEditorSaysSoAndExits1) {
  const std::filesystem::path state =
      std::filesystem::path(std::getenv("DURIRA_TEST_TMP") ? std::getenv("DURIRA_TEST_TMP") : "/tmp") /
      "no-display-state";
  // Removed first, so that the folder's absence at the end speaks for this run and not an earlier
  // one.
  std::filesystem::remove_all(state);
  // The empty values remove both display variables, and the state folder is moved to the path
  // checked below.
  const Outcome outcome =
      run_durira({}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_STATE_HOME", state.string()}});
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(outcome.err,
            "Durira needs a graphical desktop session: neither DISPLAY nor WAYLAND_DISPLAY is set, so its window "
            "cannot open; start it from a desktop session.\n");
  EXPECT_EQ(outcome.out, "");
  // Nothing was started: no port was taken and no browser profile made.
  EXPECT_FALSE(std::filesystem::exists(state));
}

TEST(ProcessEntry, WorkerSwitchesLookOnlyAtTheFirstArgument) {
  // The workers take the rest as their own (wrong) arguments: exit 2, nothing printed.
  for (std::string worker : {"--media-worker", "--speech-worker", "--voice-worker"}) {
    // --forget-keys stands second here, and the silent exit with 2 shows that the worker switch
    // won.
    const Outcome outcome = run_durira({worker, "--forget-keys"});
    EXPECT_EQ(outcome.code, 2) << worker;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
  }
  // In second place the switch is an ordinary argument, and --forget-keys runs.
  const Outcome later =
      run_durira({"--forget-keys", "--media-worker"}, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}});
  // A worker would have exited with 2 and printed nothing; code 1 and this line show that the key
  // removal ran and found no store.
  EXPECT_EQ(later.code, 1);
  EXPECT_EQ(later.err, kNoStoreLine);
}

TEST(ProcessEntry, ForgetKeysWithoutASecretServiceExits1WithASentence) {
  // The switch is found behind another option and its value. The made-up bus address also keeps
  // the run away from the real keyring of whoever runs the test.
  const Outcome outcome =
      run_durira({"--label", "x", "--forget-keys"}, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}});
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, kNoStoreLine);
}

// Runs in a private keyring (scripts/private-keyring.sh) with no display, where the keyring's unlock
// prompt cannot open and so the keyring stays locked.
TEST(ProcessEntry, ForgetKeysWhileTheKeyringStaysLockedExits1AndKeepsTheKeys) {
  // The test locks the login collection, so it skips unless the variable is exactly "1" and no
  // display is set.
  const char* own = std::getenv("DURIRA_PRIVATE_KEYRING");
  if (!own || std::string(own) != "1" || std::getenv("DISPLAY")) GTEST_SKIP() << "needs a keyring of its own";
  using namespace durira::net::keys;
  // Two keys, so that the count in the message and the number left at the end can both be checked.
  ASSERT_TRUE(write_key(kTargetPrefix, "openai", "sk-test"));
  ASSERT_TRUE(write_key(kTargetPrefix, "groq", "gsk-test"));
  // Locks the collection after the keys are written, since a locked one would not take them. The
  // call must exit with 0, or the rest would test an open keyring.
  ASSERT_EQ(
      std::system("gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
                  "--method org.freedesktop.Secret.Service.Lock \"['/org/freedesktop/secrets/collection/login']\" "
                  ">/dev/null"),
      0);
  const Outcome outcome = run_durira({"--forget-keys"});
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "Durira could not forget every key: the system keyring is locked, so 2 of Durira's keys stay in it: "
            "unlock it and try again.\n");
  // Account names can be listed while the collection is locked, so this confirms that both keys
  // remain without unlocking anything.
  auto left = list_accounts(kTargetPrefix);
  ASSERT_TRUE(left) << left.error().text();
  EXPECT_EQ(left->size(), 2u);
}

// The only test that touches the program's own "Durira/" items.
TEST(ProcessEntry, ForgetKeysDeletesEveryStoredKeyAndExits0Silently) {
  if (!has_session_bus()) GTEST_SKIP() << "no D-Bus session";
  using namespace durira::net::keys;
  // Empties the store whatever it held, so that the second run starts from known contents; success
  // prints nothing.
  const Outcome empty = run_durira({"--forget-keys"});
  EXPECT_EQ(empty.code, 0) << empty.err;
  EXPECT_EQ(empty.out + empty.err, "");

  ASSERT_TRUE(write_key(kTargetPrefix, "openai", "sk-test"));
  // A name with spaces and capitals shows that removal covers whatever is stored under the prefix,
  // not just names shaped like "openai".
  ASSERT_TRUE(write_key(kTargetPrefix, "Not An Id", "other"));
  // The switch also works behind a plain file argument.
  const Outcome stored = run_durira({"file.mp4", "--forget-keys"});
  EXPECT_EQ(stored.code, 0) << stored.err;
  EXPECT_EQ(stored.out + stored.err, "");
  auto left = list_accounts(kTargetPrefix);
  ASSERT_TRUE(left) << left.error().text();
  // Exit code 0 alone would not prove the removal, so the store itself is asked.
  EXPECT_TRUE(left->empty());
}

}  // namespace
