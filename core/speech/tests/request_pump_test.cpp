// The request pump: lines from a descriptor into the channel, and what ends it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/speech/request_pump.h"

namespace durira::speech {
namespace {

using namespace std::chrono_literals;

// Runs the pump on this thread while a second thread writes, so an input larger than the pipe can
// hold would not block the test. Closing the writing end gives the pump its end of input.
std::vector<std::string> pumped(const std::string& input) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
  });
  RequestChannel channel;
  worker_request_pump(fds[0], channel);
  // The reading end stays open until the writer is done: a pump that stops early on bad bytes must
  // not make the write fail.
  writer.join();
  ::close(fds[0]);
  EXPECT_TRUE(channel.closed());
  std::vector<std::string> lines;
  while (auto line = channel.receive(0ms)) lines.push_back(*line);
  return lines;
}

TEST(RequestPump, SendsEachLineWithoutItsLineEnd) {
  // The empty line between b and c is kept, and c is sent although no line end follows it.
  EXPECT_EQ(pumped("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  std::string long_line(20000, 'x');
  EXPECT_EQ(pumped(long_line + "\n\"stop\"\r\n"), (std::vector<std::string>{long_line, "\"stop\""}));
  EXPECT_EQ(pumped(""), std::vector<std::string>{});
}

TEST(RequestPump, BytesThatAreNotUtf8EndIt) {
  EXPECT_EQ(pumped("a\n\xff\nb\n"), std::vector<std::string>{"a"});
  // The input ends in the middle of a two-byte character, so the b before it is not sent either.
  EXPECT_EQ(pumped("a\nb\xc3"), std::vector<std::string>{"a"});
}

TEST(RequestPump, AClosedChannelAnswersNothingAtOnce) {
  RequestChannel channel;
  channel.close();
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(channel.receive(10s));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

}  // namespace
}  // namespace durira::speech
