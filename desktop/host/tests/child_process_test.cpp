// A child program gets the descriptors it is handed and nothing else: not the server's sockets, and not
// a descriptor of ours that was opened without close-on-exec.
#include "desktop/host/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "core/platform/files.h"
#include "desktop/host/server.h"

namespace durira::host {
namespace {

class NoCalls : public ipc::CallHandler {
 public:
  std::optional<ipc::Route> route(std::string_view) const override { return std::nullopt; }
  void invoke(ipc::Route, ipc::Call) override {}
};

std::set<int> open_descriptors(pid_t pid) {
  std::set<int> fds;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    fds.insert(std::stoi(entry.path().filename().string()));
  return fds;
}

TEST(ChildProcess, GetsOnlyTheDescriptorsItIsHanded) {
  NoCalls calls;
  auto server = Server::start({.secret = "s", .port = 0, .calls = &calls});
  ASSERT_TRUE(server) << server.error();
  // A descriptor opened the careless way, as a library might.
  platform::UniqueFd careless(::open("/dev/null", O_RDONLY));
  ASSERT_TRUE(careless.valid());
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe) << pipe.error();
  platform::UniqueFd read_end = std::move(pipe->read), write_end = std::move(pipe->write);

  auto pid = spawn_child({{"sleep", "30"}, {{read_end.get(), 3}, {write_end.get(), 4}}, {}});
  ASSERT_TRUE(pid) << pid.error();
  // Sampled once the child sleeps, after exec and after its loader has closed what it opened.
  const auto asleep = [&] {
    std::ifstream call("/proc/" + std::to_string(*pid) + "/syscall");
    std::string number;
    call >> number;
    return number == "230" || number == "35";  // clock_nanosleep, nanosleep
  };
  for (int i = 0; i < 400 && !asleep(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(asleep());
  const std::set<int> seen = open_descriptors(*pid);
  ::kill(*pid, SIGKILL);
  ::waitpid(*pid, nullptr, 0);
  (*server)->stop();
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace durira::host
