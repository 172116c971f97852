// Kills a child process in the middle of its writes and checks that what is left under the final name is a
// whole version, old or new, never a half-written one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "core/project/part_file.h"
#include "core/project/project_files.h"
#include "core/project/tests/scratch.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

constexpr size_t kVersionBytes = 4 << 20;

std::string version(int round) { return std::string(kVersionBytes, static_cast<char>('A' + round % 26)); }

bool whole_version(const std::string& bytes) {
  return bytes.size() == kVersionBytes && bytes.find_first_not_of(bytes[0]) == std::string::npos;
}

// Runs `write_versions` in a child, which reports its first finished write on a pipe, then kills the child at a
// random moment after that.
void kill_mid_write(const std::function<void()>& write_versions, std::mt19937& random) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::dup2(ready[1], 3);
    write_versions();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
}

void report_ready(int round) {
  if (round == 0) (void)!::write(3, "r", 1);
}

TEST(CrashDuringWrites, AnAtomicWriteLeavesTheOldOrTheNewFileWhole) {
  ScratchFolder scratch;
  fs::path target = scratch / "project.json";
  std::mt19937 random(20240607);
  for (int attempt = 0; attempt < 12; ++attempt) {
    write_file(target, version(25));
    kill_mid_write(
        [&] {
          for (int round = 0;; ++round) {
            if (!write_atomically(target, version(round)).ok()) ::_exit(2);
            report_ready(round);
          }
        },
        random);
    EXPECT_TRUE(whole_version(read_file(target))) << "attempt " << attempt;
    // Only the target and temporary names are left; a temporary name never passes for the file.
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      std::string name = entry.path().filename().string();
      if (name == "project.json") continue;
      EXPECT_EQ(name.rfind(".project.json.", 0), 0u) << name;
      EXPECT_EQ(entry.path().extension(), ".tmp") << name;
      fs::remove(entry.path());
    }
  }
}

TEST(CrashDuringWrites, APartFileNeverLeavesAHalfWrittenTarget) {
  ScratchFolder scratch;
  fs::path target = scratch / "export.mp4";
  std::mt19937 random(7);
  constexpr size_t kPiece = 256 << 10;
  for (int attempt = 0; attempt < 12; ++attempt) {
    write_file(target, version(25));
    kill_mid_write(
        [&] {
          for (int round = 0;; ++round) {
            auto file = PartFile::create(target);
            if (!file.ok()) ::_exit(2);
            std::string bytes = version(round);
            // Pieces arrive out of order, as streamed writes may send them.
            for (size_t at = kVersionBytes; at > 0; at -= kPiece) {
              if (!file->write_at(at - kPiece, std::string_view(bytes).substr(at - kPiece, kPiece)).ok()) ::_exit(2);
            }
            if (!file->finish().ok()) ::_exit(2);
            report_ready(round);
          }
        },
        random);
    EXPECT_TRUE(whole_version(read_file(target))) << "attempt " << attempt;
    // An unfinished part file has no name; the part name exists only between its last write and the move.
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      std::string name = entry.path().filename().string();
      if (name == "export.mp4") continue;
      EXPECT_EQ(name, "export.mp4.part");
      EXPECT_TRUE(whole_version(read_file(entry.path())));
      fs::remove(entry.path());
    }
  }
}

}  // namespace
}  // namespace durira
