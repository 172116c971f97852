#include "core/platform/browser.h"

#include <chrono>
#include <future>
#include <thread>

#include "core/platform/spawn.h"
#include "core/platform/wait_status.h"

namespace durira::platform {

bool open_in_browser(const std::string& address) {
  pid_t pid = -1;
  if (start_process({{"xdg-open", address}, {}, {}}, pid) != 0) return false;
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
