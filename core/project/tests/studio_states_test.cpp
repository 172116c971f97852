/*
 * Checks the saved text of each studio, one JSON-named file per studio under .durira/studios.
 * Writing replaces the file as a whole or deletes it when given no text, and reading returns no
 * value when nothing was saved. Names, sizes, links and file kinds are checked, and each refusal
 * has its own sentence. FaultForTesting makes a chosen step of a write fail or kills the process
 * there, and the tests then look at both the old text and the names left in the folder.
 * sweep_leftovers stands for the cleaning done at the next open.
 */
#include "core/project/studio_states.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "core/platform/files.h"
#include "core/project/leftovers.h"
#include "core/project/tests/scratch.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using platform::FaultForTesting;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

fs::path studios(const ScratchFolder& root) { return root / ".durira" / "studios"; }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StudioStates, NamesOfLowerCaseLettersDigitsAndDashesFromOneTo40Bytes) {
  EXPECT_TRUE(is_studio_name("story"));
  // Exactly 40 bytes, the longest name allowed; the list below has one of 41.
  EXPECT_TRUE(is_studio_name(std::string(20, '-') + std::string(20, '7')));
  EXPECT_TRUE(is_studio_name("a"));
  ScratchFolder root;
  // The explicit length 5 keeps the zero byte inside the string, where a plain literal would end
  // at "st". The accented name shows that letters outside ASCII are refused as well.
  for (std::string bad : {std::string(), std::string(41, 'a'), std::string("my_story"), std::string("story.json"),
                          std::string("../story"), std::string("a/b"), std::string("Story"), std::string("caf\xc3\xa9"),
                          std::string("st\0ry", 5), std::string(" story")}) {
    EXPECT_FALSE(is_studio_name(bad)) << bad;
    auto read = read_studio_state(root.path(), bad);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), kStudioNameRule);
    auto written = write_studio_state(root.path(), bad, std::string("{}"));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), kStudioNameRule);
  }
  // A bad name is refused before any folder is created.
  EXPECT_FALSE(fs::exists(root / ".durira"));
}

TEST(StudioStates, ATextOfExactly4MiBRoundTripsAndOneByteMoreIsRefused) {
  ScratchFolder root;
  // A studio that was never saved is a success without a value, so callers can tell it from a
  // failed read.
  auto never = read_studio_state(root.path(), "story");
  ASSERT_TRUE(never.ok());
  EXPECT_FALSE(never->has_value());

  std::string text(kMaxStudioStateBytes, 'x');
  // Changes a letter every 4099 bytes, so a lost or swapped block would show in the comparison.
  for (size_t at = 0; at < text.size(); at += 4099) text[at] = static_cast<char>('a' + at % 26);
  // Four bytes are replaced by one four-byte character, so the text stays at exactly the limit.
  text.replace(100, 4, "\xf0\x9f\x8e\xac");
  ASSERT_TRUE(write_studio_state(root.path(), "story", text).ok());
  auto back = read_studio_state(root.path(), "story");
  ASSERT_TRUE(back.ok());
  ASSERT_TRUE(back->has_value());
  // Compared as a plain truth value, so a failure does not print two texts of 4 MiB.
  EXPECT_TRUE(**back == text);

  auto bigger = write_studio_state(root.path(), "story", text + "y");
  ASSERT_FALSE(bigger.ok());
  EXPECT_EQ(bigger.error(), kStudioStateTooBigToKeep);
  EXPECT_TRUE(read_file(studios(root) / "story.json") == text);
  // The refused write left neither a changed file nor a temporary one.
  EXPECT_EQ(names_in(studios(root)), std::vector<std::string>{"story.json"});
}

TEST(StudioStates, AFileChangedOutsideTheProgramIsRefusedForWhatItIs) {
  ScratchFolder root;
  // The bytes FF and FE do not occur in UTF-8, so the file is refused as not being text even
  // though its size is fine.
  write_file(studios(root) / "story.json", "{\"draft\": \"\xff\xfe\"}");
  auto garbage = read_studio_state(root.path(), "story");
  ASSERT_FALSE(garbage.ok());
  EXPECT_EQ(garbage.error(), kStudioStateNotText);

  // The limit holds for reading too, because a file can grow without passing through
  // write_studio_state.
  write_file(studios(root) / "images.json", std::string(kMaxStudioStateBytes + 1, 'a'));
  auto grown = read_studio_state(root.path(), "images");
  ASSERT_FALSE(grown.ok());
  EXPECT_EQ(grown.error(), kStudioStateTooBigToRead);
}

TEST(StudioStates, NullDeletesAndAMissingFileCountsAsDeleted) {
  ScratchFolder root;
  ASSERT_TRUE(write_studio_state(root.path(), "whiteboard", std::nullopt).ok());
  // Deleting what was never saved must not create the folders on the way.
  EXPECT_FALSE(fs::exists(root / ".durira"));
  ASSERT_TRUE(write_studio_state(root.path(), "whiteboard", std::string("{\"version\":1,\"draft\":{}}")).ok());
  ASSERT_TRUE(write_studio_state(root.path(), "whiteboard", std::nullopt).ok());
  auto read = read_studio_state(root.path(), "whiteboard");
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read->has_value());
  ASSERT_TRUE(write_studio_state(root.path(), "whiteboard", std::nullopt).ok());
  // The last file is gone but the studios folder itself stays.
  EXPECT_TRUE(names_in(studios(root)).empty());
}

TEST(StudioStates, LinksAtOrUnderDuriraAndFilesThatAreNoRegularFileAreRefused) {
  ScratchFolder root;
  ScratchFolder elsewhere;
  // A link where the studios folder belongs is never written through.
  fs::create_directories(root / ".durira");
  fs::create_directory_symlink(elsewhere.path(), studios(root));
  auto through = write_studio_state(root.path(), "story", std::string("{}"));
  ASSERT_FALSE(through.ok());
  EXPECT_EQ(through.error(),
            ".durira/studios in this project is a link to somewhere else, which Durira will not write through");
  // Reading is refused too, so text from elsewhere cannot be taken for this project's state.
  EXPECT_FALSE(read_studio_state(root.path(), "story").ok());
  EXPECT_TRUE(names_in(elsewhere.path()).empty());
  fs::remove(studios(root));

  // A link at the file, a FIFO (answered at once, not waited on) and a folder.
  fs::create_directories(studios(root));
  write_file(elsewhere / "secret.json", "{\"secret\":1}");
  fs::create_symlink(elsewhere / "secret.json", studios(root) / "story.json");
  // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a plain open
  // would hang the test.
  ASSERT_EQ(::mkfifo((studios(root) / "stickman.json").c_str(), 0600), 0);
  fs::create_directory(studios(root) / "images.json");
  for (const auto& [name, sentence] : std::vector<std::pair<std::string, std::string>>{
           {"story",
            ".durira/studios/story.json in this project is a link to somewhere else, which Durira will not "
            "write through"},
           {"stickman", ".durira/studios/stickman.json in this project is not a file"},
           {"images", ".durira/studios/images.json in this project is not a file"}}) {
    auto read = read_studio_state(root.path(), name);
    ASSERT_FALSE(read.ok()) << name;
    EXPECT_EQ(read.error(), sentence);
    auto written = write_studio_state(root.path(), name, std::string("{}"));
    ASSERT_FALSE(written.ok()) << name;
    EXPECT_EQ(written.error(), sentence);
  }
  // The refused write did not reach the file behind the link.
  EXPECT_EQ(read_file(elsewhere / "secret.json"), "{\"secret\":1}");
}

TEST(StudioStates, AFailedWriteKeepsTheOldTextAndLeavesNoTemporaryFile) {
  ScratchFolder root;
  ASSERT_TRUE(write_studio_state(root.path(), "story", std::string("old")).ok());
  for (auto step : {FaultForTesting::Step::Write, FaultForTesting::Step::Flush, FaultForTesting::Step::Move}) {
    // The fault lasts for one pass of the loop, so each step is made to fail on its own.
    FaultForTesting fault(step, ENOSPC);
    auto written = write_studio_state(root.path(), "story", std::string("new"));
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("No space left on device (os error 28)"), std::string::npos) << written.error();
    // The old text survives even a failure at the move, as the new text is written elsewhere and
    // takes the file's place last.
    EXPECT_EQ(read_file(studios(root) / "story.json"), "old");
    EXPECT_EQ(names_in(studios(root)), std::vector<std::string>{"story.json"});
  }
  // Where the file system has no unnamed files, the named temporary goes too.
  FaultForTesting unnamed(FaultForTesting::Step::Unnamed, EOPNOTSUPP);
  FaultForTesting move(FaultForTesting::Step::Move, EACCES);
  ASSERT_FALSE(write_studio_state(root.path(), "story", std::string("new")).ok());
  EXPECT_EQ(names_in(studios(root)), std::vector<std::string>{"story.json"});
}

TEST(StudioStates, OverlappingWritesOfOneStudioLeaveOneWholeText) {
  ScratchFolder root;
  constexpr int kWriters = 6;
  constexpr int kRounds = 20;
  std::vector<std::string> texts;
  // Each text has its own letter and its own length, from 512 KiB up in steps of 4 KiB. A mix of
  // two writes, or a cut one, therefore equals none of them.
  for (int i = 0; i < kWriters; ++i) texts.push_back(std::string(512 * 1024 + i * 4096, static_cast<char>('a' + i)));
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        // Threads just count failures, and the main thread checks the count after joining them.
        if (!write_studio_state(root.path(), "story", texts[i]).ok()) ++failures;
      }
    });
  }
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      auto read = read_studio_state(root.path(), "story");
      // A text counts as torn when it matches none of the six. Reads before the first write finds
      // its place have no value and are passed over.
      if (read.ok() && read->has_value() && std::find(texts.begin(), texts.end(), **read) == texts.end()) ++torn;
    }
  });
  for (auto& writer : writers) writer.join();
  // Set after the writers have ended, so the reader runs alongside all 120 writes.
  done = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  auto last = read_studio_state(root.path(), "story");
  ASSERT_TRUE(last.ok() && last->has_value());
  EXPECT_NE(std::find(texts.begin(), texts.end(), **last), texts.end());
  EXPECT_EQ(names_in(studios(root)), std::vector<std::string>{"story.json"});
}

TEST(StudioStates, AKillDuringAWriteLeavesTheOldTextAndNothingThatOutlivesTheNextOpen) {
  for (auto step : {FaultForTesting::Step::Write, FaultForTesting::Step::Flush, FaultForTesting::Step::Move}) {
    ScratchFolder root;
    write_file(root / "project.json", "{}");
    ASSERT_TRUE(write_studio_state(root.path(), "story", std::string("old")).ok());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // SIGKILL runs no destructors, so whatever the write had made by this step stays on disk. If
      // the step were never reached, the child would leave through _exit and the signal check in
      // the parent would fail. _exit also keeps the child from running the destructor of root,
      // which would delete the parent's folder.
      FaultForTesting kill(step, FaultForTesting::kKill);
      (void)write_studio_state(root.path(), "story", std::string("new"));
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Checked before the sweep, so the old text is shown to survive the kill itself and not to be
    // restored later.
    EXPECT_EQ(read_file(studios(root) / "story.json"), "old");
    sweep_leftovers(root.path());
    EXPECT_EQ(names_in(studios(root)), std::vector<std::string>{"story.json"});
  }
}

TEST(StudioStates, ATemporaryADeadRunLeftInTheStudiosFolderIsSweptAtTheNextOpen) {
  ScratchFolder root;
  write_file(root / "project.json", "{}");
  write_file(studios(root) / "story.json", "kept");
  // A process id that no process has: above the kernel's largest.
  write_file(studios(root) / ".story.json.4194399-3.tmp", "half");
  sweep_leftovers(root.path());
  EXPECT_EQ(names_in(studios(root)), std::vector<std::string>{"story.json"});
}

}  // namespace
}  // namespace durira
