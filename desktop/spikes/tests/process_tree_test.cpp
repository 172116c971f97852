#include "desktop/spikes/process_tree.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace durira::spikes {
namespace {

constexpr std::size_t kTouched = std::size_t(48) << 20;

bool has(const TreeSample& sample, pid_t pid) {
  return std::any_of(sample.processes.begin(), sample.processes.end(),
                     [&](const ProcessSample& p) { return p.pid == std::uint32_t(pid); });
}

// Waits until the tree under this process holds `count` processes (children start asynchronously).
TreeSample tree_with(std::size_t count) {
  TreeSample sample;
  for (int i = 0; i < 200; ++i) {
    sample = process_tree(std::uint32_t(::getpid()));
    if (sample.count() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return sample;
}

// A child that touches 48 MiB and starts a grandchild of its own, which writes its pid to the pipe once
// both are up; both wait to be killed.
pid_t start_family(int ready_pipe) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  char* block = static_cast<char*>(std::malloc(kTouched));
  std::memset(block, 1, kTouched);
  if (::fork() == 0) {
    const pid_t self = ::getpid();
    (void)::write(ready_pipe, &self, sizeof self);
    ::pause();
    ::_exit(0);
  }
  ::pause();
  ::_exit(0);
}

}  // namespace

TEST(ProcessTree, CountsEveryProcessUnderTheRootWithItsMemory) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const TreeSample before = process_tree(std::uint32_t(::getpid()));
  ASSERT_GE(before.count(), 1u);
  EXPECT_EQ(before.processes.front().pid, std::uint32_t(::getpid()));

  const pid_t child = start_family(ready[1]);
  pid_t grandchild = 0;
  ASSERT_EQ(::read(ready[0], &grandchild, sizeof grandchild), ssize_t(sizeof grandchild));
  const TreeSample during = tree_with(before.count() + 2);
  EXPECT_EQ(during.count(), before.count() + 2);
  EXPECT_TRUE(has(during, child));
  EXPECT_TRUE(has(during, grandchild));
  const auto child_sample = std::find_if(during.processes.begin(), during.processes.end(),
                                         [&](const ProcessSample& p) { return p.pid == std::uint32_t(child); });
  ASSERT_NE(child_sample, during.processes.end());
  EXPECT_GE(child_sample->working_set_bytes, kTouched);
  EXPECT_GE(child_sample->private_bytes, kTouched);
  EXPECT_GE(child_sample->peak_working_set_bytes, child_sample->working_set_bytes);
  EXPECT_FALSE(child_sample->name.empty());
  EXPECT_GE(during.working_set_bytes, before.working_set_bytes + kTouched);
  std::uint64_t sum = 0;
  for (const ProcessSample& p : during.processes) sum += p.working_set_bytes;
  EXPECT_EQ(during.working_set_bytes, sum);

  // Once the child has gone, its orphaned grandchild can no longer be reached from the root.
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  const TreeSample after = process_tree(std::uint32_t(::getpid()));
  EXPECT_EQ(after.count(), before.count());
  EXPECT_FALSE(has(after, child));
  EXPECT_FALSE(has(after, grandchild));
  EXPECT_EQ(::kill(grandchild, 0), 0);  // it still runs
  ::kill(grandchild, SIGKILL);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(ProcessTree, ReadsTheProcessWalkAndTheCounters) {
  const auto entry = parse_stat("4242 (my (odd) name) S 17 4242 4242 0 -1 4194560 ...");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->pid, 4242u);
  EXPECT_EQ(entry->parent, 17u);
  EXPECT_EQ(entry->name, "my (odd) name");
  EXPECT_FALSE(parse_stat("garbage"));

  const auto sample =
      parse_status("Name:\tx\nVmHWM:\t  2048 kB\nVmRSS:\t  1024 kB\nRssAnon:\t  512 kB\nVmSwap:\t 8 kB\n");
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->working_set_bytes, 1024u * 1024);
  EXPECT_EQ(sample->peak_working_set_bytes, 2048u * 1024);
  EXPECT_EQ(sample->private_bytes, 520u * 1024);
  // A zombie has no memory lines and is left out.
  EXPECT_FALSE(parse_status("Name:\tx\nState:\tZ (zombie)\n"));
}

TEST(ProcessTree, WalksBreadthFirstFromTheRootOnly) {
  // 1 is outside; 10 is the root with children 11 and 12, 12 has 13; 14's parent 99 is not in the tree;
  // 10 naming itself as its parent is not counted twice.
  const std::vector<ProcessEntry> walk = {{1, 0, "init"}, {13, 12, "c"}, {10, 1, "root"}, {11, 10, "a"},
                                          {12, 10, "b"},  {14, 99, "x"}, {10, 10, "root"}};
  EXPECT_EQ(tree_of(10, walk), (std::vector<std::uint32_t>{10, 11, 12, 13}));
  EXPECT_EQ(tree_of(14, walk), (std::vector<std::uint32_t>{14}));
}

}  // namespace durira::spikes
