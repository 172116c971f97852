/*
 * Tests the autosave store on files in a scratch project: a snapshot and a journal of the lines
 * appended after it. The fixture makes only .durira; the tests go through append, snapshot, read
 * and discard and then look at the files themselves. Failures are forced with an injected fault, a
 * file size limit, a folder in a file's place and symbolic links.
 */
#include "core/project/autosave.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "core/platform/files.h"
#include "core/project/tests/scratch.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

class AutosaveStore : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root / ".durira"); }
  fs::path tail() const { return root / ".durira/autosave/tail.jsonl"; }
  fs::path snapshot() const { return root / ".durira/autosave/snapshot.json"; }
  // Must stay above root, which is initialised from its path: members are built in the order they
  // are declared.
  ScratchFolder scratch;
  const fs::path root = scratch.path();
};

TEST_F(AutosaveStore, AppendKeepsOneEntryPerLineWithinTheLimit) {
  // 1048576 bytes is the longest line accepted. The third case is too long and also holds a line
  // break, yet the break is what must be reported, so it takes precedence over the length.
  struct Case {
    std::string line;
    const char* refusal;  // null when appended
    ProjectFolderError::Kind kind = ProjectFolderError::Kind::Refused;
  } cases[] = {
      {std::string(1048576, 'a'), nullptr},
      {std::string(1048577, 'a'), kAutosaveLineTooLarge, ProjectFolderError::Kind::TooLarge},
      {std::string(1000000, 'a') + "\n" + std::string(1000000, 'b'), kAutosaveLineBreak},
      {"\r", kAutosaveLineBreak},
      {"one\ntwo", kAutosaveLineBreak},
      {"", nullptr},
      {"{\"edit\":1}", nullptr},
  };
  // Grows only by accepted lines, so the final comparison also shows that a refused line wrote
  // nothing. The empty line is accepted and leaves a bare newline.
  std::string expected;
  for (const Case& c : cases) {
    auto appended = autosave_append(root, c.line);
    if (c.refusal) {
      ASSERT_FALSE(appended.ok()) << c.line.size();
      EXPECT_EQ(appended.error().text(), c.refusal);
      EXPECT_EQ(appended.error().kind(), c.kind);
    } else {
      ASSERT_TRUE(appended.ok()) << appended.error().text();
      expected += c.line + "\n";
    }
  }
  EXPECT_EQ(read_file(tail()), expected);
}

TEST_F(AutosaveStore, ASnapshotStartsANewJournalAndComesBackWithIt) {
  EXPECT_FALSE(autosave_read(root)->has_value());
  ASSERT_TRUE(autosave_append(root, "stray").ok());
  EXPECT_FALSE(autosave_read(root)->has_value());  // a journal without a snapshot is not handed back
  EXPECT_TRUE(fs::exists(tail()));

  ASSERT_TRUE(autosave_snapshot(root, "{\"v\":1}").ok());
  // The stray line goes with the old journal; kept, it would come back as an edit made after this
  // snapshot.
  EXPECT_FALSE(fs::exists(tail()));
  auto read = autosave_read(root);
  ASSERT_TRUE(read.ok() && read->has_value());
  EXPECT_EQ((*read)->snapshot, "{\"v\":1}");
  // A missing journal reads as an empty tail, not as a failure.
  EXPECT_EQ((*read)->tail, "");

  ASSERT_TRUE(autosave_append(root, "a").ok());
  ASSERT_TRUE(autosave_append(root, "b").ok());
  read = autosave_read(root);
  EXPECT_EQ((*read)->tail, "a\nb\n");

  ASSERT_TRUE(autosave_discard(root).ok());
  EXPECT_FALSE(fs::exists(snapshot()));
  EXPECT_FALSE(fs::exists(tail()));
  // Discarding again with both files already gone still succeeds.
  EXPECT_TRUE(autosave_discard(root).ok());
}

// A kill during an append can cut the last line anywhere, also inside a UTF-8 character: that line is the
// incomplete one it is, and the rest comes back.
TEST(WholeJournalLines, LeaveOutATornLastLineWhateverItsBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a\nb\n", "a\nb\n"},
      {"a\n{\"name\":\"Beach", "a\n"},
      {"a\n{\"name\":\"\xE4\xB8", "a\n"},  // cut inside a three-byte character
      {"{\"name\":\"\xE4", ""},
      {"a\n\xFF\n", "a\n\xEF\xBF\xBD\n"},  // bytes that are not text in a whole line become U+FFFD
  };
  for (const auto& [bytes, lines] : cases) EXPECT_EQ(whole_journal_lines(bytes), lines) << bytes;
}

TEST_F(AutosaveStore, ATornOrOversizedJournalStillComesBack) {
  ASSERT_TRUE(autosave_snapshot(root, "{\"v\":1}").ok());
  ASSERT_TRUE(autosave_append(root, "{\"seq\":1}").ok());
  // Written past the store, because autosave_append would end the line with a newline and so make
  // it whole.
  write_file(tail(), read_file(tail()) + "{\"seq\":2,\"name\":\"\xE4\xB8");
  auto read = autosave_read(root);
  ASSERT_TRUE(read.ok()) << read.error().text();
  EXPECT_EQ((*read)->tail, "{\"seq\":1}\n");

  // 65 lines of 1 MiB, more than a project text may be.
  const std::string line(kMaxAutosaveLineBytes, 'x');
  // This snapshot clears the torn journal, so the size below counts just the new lines: 65 *
  // (1048576 + 1) = 68157505 bytes.
  ASSERT_TRUE(autosave_snapshot(root, "{\"v\":2}").ok());
  for (int i = 0; i < 65; ++i) ASSERT_TRUE(autosave_append(root, line).ok());
  read = autosave_read(root);
  ASSERT_TRUE(read.ok()) << read.error().text();
  EXPECT_EQ((*read)->tail.size(), 65 * (line.size() + 1));
}

TEST_F(AutosaveStore, FailuresNameThePathAndLeaveTheOldFiles) {
  ASSERT_TRUE(autosave_snapshot(root, "old").ok());
  ASSERT_TRUE(autosave_append(root, "edit").ok());
  {
    // The block limits the fault object's life to the one snapshot that has to fail.
    platform::FaultForTesting full(platform::FaultForTesting::Step::Write, ENOSPC);
    auto failed = autosave_snapshot(root, "new");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), ProjectFolderError::Kind::Io);
  }
  EXPECT_EQ(read_file(snapshot()), "old");
  // The journal may be cleared only once the new snapshot is in place, or a full disk would cost
  // the user the edits since the old one.
  EXPECT_EQ(read_file(tail()), "edit\n");

  // A journal that cannot be removed: a folder in its place.
  fs::remove(tail());
  // The entry inside matters: an empty folder could be removed like a file, a filled one cannot.
  fs::create_directories(tail() / "x");
  auto discard = autosave_discard(root);
  ASSERT_FALSE(discard.ok());
  // rfind from position 0 checks for a prefix and leaves the system's own wording after the colon
  // open.
  EXPECT_EQ(discard.error().text().rfind("could not remove " + tail().string() + ": ", 0), 0u)
      << discard.error().text();
  // The snapshot goes even when the journal stays, and a journal alone is not handed back, so the
  // discarded work does not return.
  EXPECT_FALSE(fs::exists(snapshot()));
}

TEST_F(AutosaveStore, AFailedAppendLeavesNoTornLine) {
  ASSERT_TRUE(autosave_append(root, "first").ok());
  // The file may grow only by a few bytes: the write of a long line stops part way.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  // "first" and its newline take 6 bytes, so 14 of the next line's 101 bytes fit before the limit
  // of 20. With SIGXFSZ ignored, the write then fails instead of ending the process.
  small.rlim_cur = 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto failed = autosave_append(root, std::string(100, 'x'));
  // Restored before the assertions: the limit holds for the whole process, and a failing ASSERT
  // returns at once.
  setrlimit(RLIMIT_FSIZE, &before);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text().rfind("could not write " + tail().string() + ": ", 0), 0u) << failed.error().text();
  // The part of the line that did fit is taken back; otherwise "second" would be joined to it.
  EXPECT_EQ(read_file(tail()), "first\n");
  ASSERT_TRUE(autosave_append(root, "second").ok());
  EXPECT_EQ(read_file(tail()), "first\nsecond\n");
}

TEST_F(AutosaveStore, FollowsNoLink) {
  ScratchFolder elsewhere;
  write_file(elsewhere / "target.jsonl", "theirs\n");
  fs::create_directories(root / ".durira/autosave");
  fs::create_symlink(elsewhere / "target.jsonl", tail());
  auto appended = autosave_append(root, "mine");
  ASSERT_FALSE(appended.ok());
  EXPECT_EQ(appended.error().text().rfind("could not open " + tail().string() + ": ", 0), 0u);
  EXPECT_EQ(read_file(elsewhere / "target.jsonl"), "theirs\n");

  write_file(elsewhere / "snapshot.json", "theirs");
  fs::create_symlink(elsewhere / "snapshot.json", snapshot());
  // A linked snapshot counts as no snapshot at all.
  EXPECT_FALSE(autosave_read(root)->has_value());

  // Removes the links but not what they point to, so snapshot.json in the other folder is still
  // there for the last check. Next the autosave folder itself becomes the link.
  fs::remove_all(root / ".durira/autosave");
  fs::create_directory_symlink(elsewhere.path(), root / ".durira/autosave");
  const std::string refusal =
      ".durira/autosave in this project is a link to somewhere else, which Durira will not write through";
  EXPECT_EQ(autosave_append(root, "mine").error().text(), refusal);
  EXPECT_EQ(autosave_snapshot(root, "mine").error().text(), refusal);
  EXPECT_EQ(autosave_discard(root).error().text(), refusal);
  EXPECT_EQ(read_file(elsewhere / "snapshot.json"), "theirs");
}

}  // namespace
}  // namespace durira
