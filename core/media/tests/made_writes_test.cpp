/*
 * Drives MadeWrites against a real project on disk, from the name check to the kept file. A begin
 * stages a file in .durira/incoming and returns an id, writes place bytes at positions under that
 * id, and finish or discard ends it. Finish keeps the content under media/, or points to the file
 * already there when the bytes are the same. The tests also count files in both folders, because
 * an ended write must leave nothing staged, whether it was kept, dropped or refused.
 */
#include "core/media/made_writes.h"

#include <gtest/gtest.h>

#include "core/media/tests/media_fixture.h"
#include "core/platform/files.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::pattern_bytes;
using testing::read_file;

// A folder that was never created counts as empty, so callers need not know whether a begin has
// made it. Entries are counted one level deep.
size_t files_in(const fs::path& folder) {
  if (!fs::exists(folder)) return 0;
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class MadeMedia : public testing::MediaProject {
 protected:
  MadeWrites made;
};

// Only the last extension of the last path component counts, in either case. So dir.wav/take has
// none, take.wav.part ends in the wrong one, and .wav is a name without an extension.
TEST(MadeName, KeepsOnlyMediaExtensions) {
  for (const char* name : {"clip.MP4", "take.wav", "a.b.JPeG", "dir/voice.opus", "x.m2ts"}) {
    EXPECT_TRUE(check_made_name(name).ok()) << name;
  }
  for (const char* name : {"notes.txt", "wav", ".wav", "take.", "dir.wav/take", "take.wav.part"}) {
    auto checked = check_made_name(name);
    ASSERT_FALSE(checked.ok()) << name;
    EXPECT_EQ(checked.error(), std::string(name) + " is not a video, sound or picture Durira keeps");
  }
}

TEST_F(MadeMedia, PiecesInAnyOrderFinishIntoMediaWithDeDuplication) {
  EXPECT_EQ(made.begin(projects, "notes.txt").error(), "notes.txt is not a video, sound or picture Durira keeps");
  auto id = made.begin(projects, "my take.wav");
  ASSERT_TRUE(id.ok()) << id.error();
  EXPECT_EQ(*id, 1u);
  const std::string bytes = pattern_bytes(3000);
  ASSERT_TRUE(made.write(*id, 2000, std::string_view(bytes).substr(2000)).ok());
  // Filler that the last write replaces. Pieces arrive as 2000 to 3000, 0 to 1000, 1000 to 2000
  // and 0 to 1000 again, so a z in the result would mean that a later write did not win.
  ASSERT_TRUE(made.write(*id, 0, std::string(1000, 'z')).ok());
  ASSERT_TRUE(made.write(*id, 1000, std::string_view(bytes).substr(1000, 1000)).ok());
  ASSERT_TRUE(made.write(*id, 0, std::string_view(bytes).substr(0, 1000)).ok());
  auto kept = made.finish(projects, *id);
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(kept->original_name, "my take.wav");
  ASSERT_TRUE(kept->path);
  // Accepts the space either kept or turned into an underscore.
  EXPECT_TRUE(kept->path->rfind("media/my take-", 0) == 0 || kept->path->rfind("media/my_take-", 0) == 0)
      << *kept->path;
  // From the last hyphen on there are 17 characters: the hyphen, 12 more, and the 4 of ".wav".
  EXPECT_EQ(kept->path->size() - kept->path->rfind('-'), 1 + 12 + 4u);
  EXPECT_EQ(*kept->bytes, 3000u);
  EXPECT_FALSE(kept->already_present);
  EXPECT_EQ(read_file(root / *kept->path), bytes);

  // The same bytes under another name. Finish must return the first file's path and add no second
  // file to media.
  auto second = made.begin(projects, "again.WAV");
  EXPECT_EQ(*second, 2u);
  ASSERT_TRUE(made.write(*second, 0, bytes).ok());
  auto again = made.finish(projects, *second);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again->already_present);
  EXPECT_EQ(again->path, kept->path);
  EXPECT_EQ(files_in(root / "media"), 1u);
  EXPECT_EQ(files_in(root / ".durira/incoming"), 0u);
}

TEST_F(MadeMedia, AFinishedOrUnknownIdIsNoLongerBeingMade) {
  auto id = made.begin(projects, "a.png");
  // Finished without a single write, so an empty file is accepted too.
  ASSERT_TRUE(made.finish(projects, *id).ok());
  EXPECT_EQ(made.write(*id, 0, "x").error(), "there is no such file being made");
  EXPECT_EQ(made.finish(projects, *id).error(), "there is no such file being made");
  // Discarding an id that is already gone succeeds, whereas write and finish report it as an
  // error.
  EXPECT_TRUE(made.discard(*id).ok());
  EXPECT_EQ(made.write(4294967295u, 0, "x").error(), "there is no such file being made");

  auto discarded = made.begin(projects, "b.png");
  ASSERT_TRUE(made.write(*discarded, 0, "bytes").ok());
  EXPECT_TRUE(made.discard(*discarded).ok());
  EXPECT_EQ(made.finish(projects, *discarded).error(), "there is no such file being made");
  EXPECT_EQ(files_in(root / ".durira/incoming"), 0u);
  EXPECT_EQ(made.size(), 0u);
}

TEST_F(MadeMedia, AFailedDiskWriteKeepsTheEntry) {
  auto id = made.begin(projects, "a.wav");
  {
    // The fault lasts only for this block. The write after it uses the same id and position, which
    // works only if the failed write left the entry and its staged file usable.
    platform::FaultForTesting full(platform::FaultForTesting::Step::Write, ENOSPC);
    EXPECT_EQ(made.write(*id, 0, "abc").error(), "the drive is full");
  }
  ASSERT_TRUE(made.write(*id, 0, "abc").ok());
  auto kept = made.finish(projects, *id);
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(read_file(root / *kept->path), "abc");
}

TEST_F(MadeMedia, FailedBeginsUseNoId) {
  Projects none;
  EXPECT_EQ(made.begin(none, "a.wav").error(), "no project is open");
  EXPECT_EQ(made.begin(projects, "a.txt").error(), "a.txt is not a video, sound or picture Durira keeps");
  // Still 1 after two refused begins, because an id is taken only once a begin has succeeded.
  EXPECT_EQ(*made.begin(projects, "a.wav"), 1u);
  EXPECT_EQ(*made.begin(projects, "b.wav"), 2u);
}

// Two files are begun in one project; one is finished with no project open and the other with a
// different one open. Each gets its own sentence, and both staged files must be gone although
// neither finish succeeded.
TEST_F(MadeMedia, AFileIsKeptOnlyInTheProjectItWasMadeFor) {
  auto closed = made.begin(projects, "a.wav");
  auto switched = made.begin(projects, "b.wav");
  ASSERT_TRUE(made.write(*closed, 0, "one").ok());
  ASSERT_TRUE(made.write(*switched, 0, "two").ok());

  ASSERT_TRUE(projects.close_open_project());
  EXPECT_EQ(made.finish(projects, *closed).error(), "no project is open");
  fs::path other = make_project("other");
  ASSERT_TRUE(projects.set_open_project(other).ok());
  EXPECT_EQ(made.finish(projects, *switched).error(), "the project this file was made for is closed");

  // Both projects are checked, since a misplaced file could land in the newly opened one as easily
  // as in the old.
  for (const fs::path& project : {root, other}) {
    EXPECT_EQ(files_in(project / ".durira/incoming"), 0u) << project;
    EXPECT_EQ(files_in(project / "media"), 0u) << project;
  }
}

}  // namespace
}  // namespace durira
