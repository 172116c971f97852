/*
 * Drives WorkerProcess with ordinary system programs in place of a real worker. The tests cover
 * the line protocol in both directions, the process group and priority, and the ways a worker
 * ends: by itself, by kill, or with the program that started it. The state of a process is read
 * from /proc through stat_fields.
 */
#include "core/platform/worker_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace durira::platform {
namespace {

using namespace std::chrono_literals;

// A failed start is recorded and gives null, so callers stop on ASSERT_TRUE before using it.
std::unique_ptr<WorkerProcess> start(const std::string& program, const std::vector<std::string>& args) {
  auto worker = WorkerProcess::start(program, args);
  EXPECT_TRUE(worker.ok()) << (worker.ok() ? "" : worker.error());
  return worker.ok() ? std::move(*worker) : nullptr;
}

// Fields of /proc/<pid>/stat after the command name: state is [0], process group [2], nice [16].
std::vector<std::string> stat_fields(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), {});
  std::vector<std::string> fields;
  // The command name stands in parentheses and may itself hold spaces or ')', so the split begins
  // after the last ')'. Adding 2 skips that character and the space. A process that is gone gives
  // no text and so no fields.
  auto close = text.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream rest(text.substr(close + 2));
  for (std::string f; rest >> f;) fields.push_back(f);
  return fields;
}

TEST(WorkerProcess, TalksInLines) {
  auto cat = start("/bin/cat", {});
  ASSERT_TRUE(cat);
  ASSERT_TRUE(cat->write_line("pause"));
  ASSERT_TRUE(cat->write_line("resume"));
  std::string line;
  ASSERT_EQ(cat->read_line(line, 5s), WorkerProcess::Read::Line);
  EXPECT_EQ(line, "pause");
  ASSERT_EQ(cat->read_line(line, 5s), WorkerProcess::Read::Line);
  EXPECT_EQ(line, "resume");
  // cat is still running with its output open, so the lack of a line is a timeout and not the end.
  EXPECT_EQ(cat->read_line(line, 50ms), WorkerProcess::Read::Timeout);
  // cat exits when its input ends, which in turn closes its output.
  cat->close_input();
  EXPECT_EQ(cat->read_line(line, 5s), WorkerProcess::Read::Ended);
  EXPECT_EQ(cat->wait(5s), 0);
}

TEST(WorkerProcess, LineEndsAndStandardError) {
  auto sh = start("/bin/sh", {"-c", "echo noise >&2; printf 'one\\r\\ntwo\\ncut off'; exit 3"});
  ASSERT_TRUE(sh);
  std::vector<std::string> lines;
  std::string line;
  while (sh->read_line(line, 5s) == WorkerProcess::Read::Line) lines.push_back(line);
  // "noise" went to standard error, the '\r' is gone, and "cut off" has no line end and is
  // dropped.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(sh->wait(5s), 3);
}

TEST(WorkerProcess, RunsLowerInItsOwnGroupAndCanBeKilled) {
  auto sleeper = start("/bin/sleep", {"30"});
  ASSERT_TRUE(sleeper);
  auto fields = stat_fields(sleeper->pid());
  ASSERT_GT(fields.size(), 16u);
  EXPECT_EQ(std::stoi(fields[2]), sleeper->pid());
  // The value is compared with >= because a process already at a nice value above 10 may not be
  // allowed to go back down to it.
  EXPECT_GE(std::stoi(fields[16]), 10);
  // A wait that runs out leaves the worker running, and it can be waited for again.
  EXPECT_EQ(sleeper->wait(20ms), std::nullopt);
  sleeper->kill();
  EXPECT_EQ(sleeper->wait(5s), 128 + SIGKILL);
}

TEST(WorkerProcess, WritingToAnEndedWorkerFails) {
  auto done = start("/bin/true", {});
  ASSERT_TRUE(done);
  EXPECT_EQ(done->wait(5s), 0);
  EXPECT_FALSE(done->write_line("pause"));  // and no SIGPIPE ends this process
}

TEST(WorkerProcess, MissingProgramIsAnError) {
  auto missing = WorkerProcess::start("/nonexistent/durira", {"--media-worker"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "the worker could not be started (No such file or directory)");
}

TEST(WorkerProcess, EndsWithTheProgram) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t program = fork();
  if (program == 0) {
    // A stand-in for the program: starts a worker and ends abruptly.
    auto worker = WorkerProcess::start("/bin/sleep", {"30"});
    pid_t pid = worker.ok() ? (*worker)->pid() : -1;
    [[maybe_unused]] ssize_t n = write(report[1], &pid, sizeof pid);
    // _exit runs no exit handlers, so the worker's end here comes from its parent-death signal and
    // not from the list of live workers.
    _exit(0);
  }
  // With this copy closed, the read below returns at once instead of hanging if the forked program
  // ends without writing.
  close(report[1]);
  pid_t worker = -1;
  ASSERT_EQ(read(report[0], &worker, sizeof worker), static_cast<ssize_t>(sizeof worker));
  close(report[0]);
  waitpid(program, nullptr, 0);
  ASSERT_GT(worker, 0);
  bool ended = false;
  // Up to 500 rounds of 10 ms give the worker about 5 seconds to go.
  for (int i = 0; i < 500 && !ended; ++i) {
    auto fields = stat_fields(worker);
    // No fields means the process is gone. "Z" means it has ended but has not been collected by
    // the process that inherited it.
    ended = fields.empty() || fields[0] == "Z";
    if (!ended) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace durira::platform
