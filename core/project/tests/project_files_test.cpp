/*
 * Pins down the file operations under a project: replacing a file in one step, reading bounded
 * UTF-8 text, removing, measuring free space and choosing an mp4 name. The write tests foretell
 * the name of the next temporary file from the shared counter, both to compare whole error texts
 * and to plant links at that name. That works as long as nothing else takes a number between the
 * forecast and the write. Failures must leave the old file as it was and the folder without extra
 * entries.
 */
#include "core/project/project_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "core/platform/files.h"
#include "core/project/temporary_names.h"
#include "core/project/tests/scratch.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using platform::FaultForTesting;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

// A file of `size` zero bytes (valid UTF-8) without writing them.
void make_sparse(const fs::path& path, uint64_t size) {
  // ftruncate sets the length without storing data. A failed ASSERT leaves just this helper, and
  // the calling test goes on.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

// Has to match the name write_atomically builds: "project.json" and number 7 in process 41 give
// ".project.json.41-7.tmp".
std::string temporary_name(const std::string& file, uint64_t number) {
  return "." + file + "." + std::to_string(::getpid()) + "-" + std::to_string(number) + ".tmp";
}

TEST(WriteAtomically, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  ScratchFolder scratch;
  fs::path target = scratch / "project.json";
  ASSERT_TRUE(write_atomically(target, "first").ok());
  EXPECT_EQ(read_file(target), "first");
  ASSERT_TRUE(write_atomically(target, "second, longer").ok());
  EXPECT_EQ(read_file(target), "second, longer");
  // A shorter text after a longer one shows that nothing of the old contents stays behind; empty
  // text still leaves a file.
  ASSERT_TRUE(write_atomically(target, "").ok());
  EXPECT_EQ(read_file(target), "");
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
}

TEST(WriteAtomically, AFailedWriteKeepsTheOldFileAndRemovesItsTemporary) {
  ScratchFolder scratch;
  fs::path target = scratch / "project.json";
  write_file(target, "old");
  const std::pair<FaultForTesting::Step, std::string> faults[] = {{FaultForTesting::Step::Write, "write"},
                                                                  {FaultForTesting::Step::Flush, "flush"}};
  // Both steps work on the temporary file, so the error names that file and not the target.
  for (const auto& [step, action] : faults) {
    FaultForTesting fault(step, ENOSPC);
    // Asking for a number uses it up, so the write gets the one after it. This has to be asked
    // anew in each round.
    uint64_t next = next_temporary_number() + 1;
    auto written = write_atomically(target, "new");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind(), ProjectFolderError::Kind::Io);
    EXPECT_EQ(written.error().text(), "could not " + action + " " +
                                          (scratch / temporary_name("project.json", next)).string() +
                                          ": No space left on device (os error 28)");
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
  }
  {
    // By the move the data is complete, so the error names the target. The temporary file is still
    // removed, unlike a PartFile, which keeps its data after a failed move.
    FaultForTesting fault(FaultForTesting::Step::Move, EACCES);
    auto written = write_atomically(target, "new");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text(), "could not replace " + target.string() + ": Permission denied (os error 13)");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
  }
}

TEST(WriteAtomically, NeverWritesThroughALinkAtItsTemporaryName) {
  ScratchFolder scratch;
  write_file(scratch / "victim.txt", "keep me");
  write_file(scratch / "recent.json", "old");
  // The unnamed file replaces the planted link at its temporary name; the named one refuses to open through it.
  uint64_t next = next_temporary_number() + 1;
  fs::path planted = scratch / temporary_name("recent.json", next);
  fs::create_symlink(scratch / "victim.txt", planted);
  ASSERT_TRUE(write_atomically(scratch / "recent.json", "x").ok());
  EXPECT_EQ(read_file(scratch / "recent.json"), "x");
  EXPECT_FALSE(fs::is_symlink(planted));

  FaultForTesting no_unnamed(FaultForTesting::Step::Unnamed, EOPNOTSUPP);
  // The first write used up its number, so the name is worked out again.
  next = next_temporary_number() + 1;
  planted = scratch / temporary_name("recent.json", next);
  fs::create_symlink(scratch / "victim.txt", planted);
  auto written = write_atomically(scratch / "recent.json", "y");
  ASSERT_FALSE(written.ok());
  // rfind with position 0 tests for a prefix, which leaves the system's own message open.
  EXPECT_EQ(written.error().text().rfind("could not create " + planted.string() + ": ", 0), 0u);
  EXPECT_EQ(read_file(scratch / "victim.txt"), "keep me");
  EXPECT_EQ(read_file(scratch / "recent.json"), "x");
}

TEST(WriteAtomically, RefusesATargetWithoutAFolder) {
  // The root has no parent in which a temporary file could stand, and the kind is Refused, not Io.
  auto written = write_atomically("/", "x");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind(), ProjectFolderError::Kind::Refused);
  EXPECT_EQ(written.error().text(), "/ has no folder");
}

TEST(TemporaryNames, EachCallTakesItsOwnNumber) {
  std::set<uint64_t> seen;
  // insert reports false for a number seen before; the order of the numbers is not tested.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(seen.insert(next_temporary_number()).second);
}

TEST(ReadProjectText, ReadsUtf8UnchangedUpTo64MiB) {
  ScratchFolder scratch;
  // The byte order mark and the CRLF must come back as they are, since the text is not normalized.
  write_file(scratch / "a.json", "\xEF\xBB\xBF{\r\n}\n");
  EXPECT_EQ(*read_project_text(scratch / "a.json"), "\xEF\xBB\xBF{\r\n}\n");

  make_sparse(scratch / "limit.json", kMaxProjectTextBytes);
  auto limit = read_project_text(scratch / "limit.json");
  ASSERT_TRUE(limit.ok()) << limit.error().text();
  EXPECT_EQ(limit->size(), kMaxProjectTextBytes);

  // 64 MiB is 67108864 bytes and still passes; one more is refused, and the message gives the real
  // size.
  make_sparse(scratch / "over.json", kMaxProjectTextBytes + 1);
  auto over = read_project_text(scratch / "over.json");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().kind(), ProjectFolderError::Kind::TooLarge);
  EXPECT_EQ(over.error().text(),
            (scratch / "over.json").string() + " is 67108865 bytes, more than a project file can be");
}

TEST(ReadProjectText, RefusesInvalidUtf8AndMissingFiles) {
  ScratchFolder scratch;
  // 0xC3 opens a two-byte sequence, but 0x28 is "(" and not a continuation byte.
  write_file(scratch / "bad.json", "{\"a\": \"\xC3\x28\"}");
  auto bad = read_project_text(scratch / "bad.json");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(),
            "could not read " + (scratch / "bad.json").string() + ": stream did not contain valid UTF-8");

  auto missing = read_project_text(scratch / "missing.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(),
            "could not open " + (scratch / "missing.json").string() + ": No such file or directory (os error 2)");

  // Linux lets a folder be opened for reading, so a successful open does not prove that this is a
  // file.
  fs::create_directory(scratch / "folder.json");
  auto folder = read_project_text(scratch / "folder.json");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().text(), "could not open " + (scratch / "folder.json").string() + ": it is not a file");

  // A FIFO is refused at once, and a link at the name is not followed.
  ASSERT_EQ(::mkfifo((scratch / "pipe.json").c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, so a blocking open would hang the test
  // here.
  EXPECT_EQ(read_project_text(scratch / "pipe.json").error().text(),
            "could not open " + (scratch / "pipe.json").string() + ": it is not a file");
  write_file(scratch / "outside.json", "{}");
  fs::create_symlink(scratch / "outside.json", scratch / "link.json");
  EXPECT_EQ(read_project_text(scratch / "link.json").error().text(),
            "could not open " + (scratch / "link.json").string() + ": it is a link, which Durira will not follow");
}

TEST(RemoveIfPresent, SucceedsWhenTheFileIsGone) {
  ScratchFolder scratch;
  write_file(scratch / "a", "x");
  ASSERT_TRUE(remove_if_present(scratch / "a").ok());
  EXPECT_FALSE(fs::exists(scratch / "a"));
  EXPECT_TRUE(remove_if_present(scratch / "a").ok());
  // Only absence counts as success. The folder holds another one, so a plain remove fails, whereas
  // a recursive one would delete it all.
  fs::create_directories(scratch / "d" / "e");
  auto folder = remove_if_present(scratch / "d");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().text().rfind("could not remove " + (scratch / "d").string() + ": ", 0), 0u);
}

TEST(FreeDiskBytes, AnswersForAFolderAndNothingForAMissingOne) {
  ScratchFolder scratch;
  auto free = free_disk_bytes(scratch.path());
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0u);
  // No value means that the space is unknown, which a caller can tell from a full disk's 0.
  EXPECT_FALSE(free_disk_bytes(scratch / "missing").has_value());
}

TEST(WithMp4Extension, AppendsUnlessTheExtensionIsMp4) {
  // The extension is compared without regard to case and kept as typed. Anything else gets ".mp4"
  // added rather than swapped in, so "clip.mov" becomes "clip.mov.mp4", and "a." keeps its dot and
  // becomes "a..mp4".
  const std::pair<const char*, const char*> cases[] = {
      {"clip", "clip.mp4"},
      {"clip.mov", "clip.mov.mp4"},
      {"clip.MP4", "clip.MP4"},
      {"a.Mp4", "a.Mp4"},
      {"a.", "a..mp4"},
      {"/v/x.mp4", "/v/x.mp4"},
      {"/v/x.mp4.part", "/v/x.mp4.part.mp4"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(with_mp4_extension(path).string(), expected) << path;
}

}  // namespace
}  // namespace durira
