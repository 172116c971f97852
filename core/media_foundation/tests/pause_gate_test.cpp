#include "core/media_foundation/pause_gate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <thread>

#include "core/media_foundation/media_worker.h"

namespace durira::media {
namespace {

using namespace std::chrono_literals;

TEST(PauseGate, HoldsWhilePausedAndStopsWhenClosed) {
  PauseGate gate;
  EXPECT_TRUE(gate.wait());
  gate.set_paused(true);
  auto held = std::async(std::launch::async, [&] { return gate.wait(); });
  EXPECT_EQ(held.wait_for(50ms), std::future_status::timeout);
  gate.set_paused(false);
  EXPECT_TRUE(held.get());

  gate.set_paused(true);
  auto stopped = std::async(std::launch::async, [&] { return gate.wait(); });
  gate.close();
  EXPECT_FALSE(stopped.get());
  gate.set_paused(false);
  EXPECT_FALSE(gate.wait());  // closed for good
}

// Feeds `input` to the control loop and reports whether the loop closed the gate on its own
// (before the input ended).
bool closes_before_end(const std::string& input) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  auto gate = std::make_shared<PauseGate>();
  std::thread control(convert_stdin_control, fds[0], gate);
  EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i) {
    closed = gate->is_closed();
    if (!closed) std::this_thread::sleep_for(5ms);
  }
  close(fds[1]);
  control.join();
  EXPECT_TRUE(gate->is_closed());  // the end of input always closes it
  close(fds[0]);
  return closed;
}

TEST(PauseGate, ControlLines) {
  EXPECT_TRUE(closes_before_end("stop\n"));
  EXPECT_TRUE(closes_before_end("pause\r\nstop\r\n"));
  // A line that is not UTF-8 ends the control as "stop" does; other text is ignored.
  for (const char* line : {"\xFF\n", "\xC3\n", "\xC0\xAF\n" /* overlong */, "\xED\xA0\x80\n" /* surrogate */}) {
    EXPECT_TRUE(closes_before_end(line)) << line;
  }
  EXPECT_FALSE(closes_before_end("pause\nresume\nSTOP\n stop\nstop \n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAC\n"));
  EXPECT_FALSE(closes_before_end("stop"));  // not a line until its line end
}

}  // namespace
}  // namespace durira::media
