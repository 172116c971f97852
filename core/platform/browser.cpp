#include "core/platform/browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/platform/wait_status.h"

extern char** environ;

namespace durira::platform {

bool open_in_browser(const std::string& address) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  // Some desktops' xdg-open waits for the browser it starts: a thread reaps it whenever it ends.
  auto ended = std::make_shared<std::promise<int>>();
  auto status = ended->get_future();
  std::thread([pid, ended] {
    const ProcessEnd end = wait_for_child(pid);
    ended->set_value(end.signal ? 1 : end.code);
  }).detach();
  if (status.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return true;
  return status.get() == 0;
}

}  // namespace durira::platform
