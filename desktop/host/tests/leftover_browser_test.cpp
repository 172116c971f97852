// A browser left behind by a killed Durira is waited for; anything else the lock names is not.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "desktop/host/chromium.h"
#include "desktop/host/child_process.h"

namespace durira::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A shell that sleeps (": " keeps it from becoming the sleep) with the profile argument on its
// command line: as an argument of its own, or inside one title as the browser rewrites it.
pid_t sleeper(const fs::path& profile, const char* seconds, bool as_title = false) {
  std::string argument = "--user-data-dir=" + profile.string();
  if (as_title) argument = "/usr/lib/chromium/chromium --no-first-run " + argument + " --app=x";
  auto pid = spawn_child({{"sh", "-c", std::string("sleep ") + seconds + "; :", "sh", argument}, {}, {}});
  EXPECT_TRUE(pid) << pid.error();
  if (!pid) return 0;
  // Right after the start the kernel may not show the new command line yet.
  for (int i = 0; i < 250; ++i) {
    std::ifstream in("/proc/" + std::to_string(*pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("--user-data-dir=") != std::string::npos) break;
    std::this_thread::sleep_for(20ms);
  }
  return *pid;
}

bool alive(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

std::string host_name() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

class LeftoverBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("durira-leftover-" + std::to_string(::getpid()));
    profile_ = root_ / "chromium";
    fs::create_directories(profile_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void lock_names(const std::string& owner) { fs::create_symlink(owner, profile_ / "SingletonLock"); }
  fs::path root_, profile_;
};

TEST_F(LeftoverBrowser, WaitsUntilTheProfilesBrowserHasEnded) {
  for (bool as_title : {false, true}) {
    SCOPED_TRACE(as_title ? "as a title" : "as an argument");
    pid_t pid = sleeper(profile_, "0.4", as_title);
    fs::remove(profile_ / "SingletonLock");
    lock_names(host_name() + "-" + std::to_string(pid));
    wait_for_leftover_browser(profile_, 20s);
    // Ended: only the zombie is left for us to reap.
    EXPECT_FALSE(alive(pid));
    ::waitpid(pid, nullptr, 0);
  }
}

TEST_F(LeftoverBrowser, ReturnsAtOnceForWhatIsNotThisProfilesBrowser) {
  pid_t other = sleeper(root_ / "chromium-2", "30", true);  // a longer path that starts with ours
  pid_t same = sleeper(profile_, "30");
  const std::string host = host_name();
  for (const std::string& owner : {host + "-" + std::to_string(other),       // another profile's process
                                   "another-host-" + std::to_string(same),   // a lock from another machine
                                   host + "-" + std::to_string(same) + "x",  // not a process id
                                   host + "-999999999"}) {                   // no such process
    SCOPED_TRACE(owner);
    fs::remove(profile_ / "SingletonLock");
    lock_names(owner);
    wait_for_leftover_browser(profile_, 20s);
    EXPECT_TRUE(alive(other));
    EXPECT_TRUE(alive(same));
  }
  fs::remove(profile_ / "SingletonLock");
  wait_for_leftover_browser(profile_, 20s);  // no lock at all
  EXPECT_TRUE(alive(same));
  for (pid_t pid : {other, same}) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

}  // namespace
}  // namespace durira::host
