// The `Exports` state on real files: ids, the duplicate rule with its reservation, and what discard and forget
// leave on the disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "core/platform/files.h"

#include "core/project/tests/scratch.h"
#include "desktop/export/export_state.h"

namespace durira::exports {
namespace {

namespace fs = std::filesystem;
using durira::testing::read_file;
using durira::testing::ScratchFolder;
using durira::testing::write_file;

// Gives each test its own folder and a new state, so ids start at 1 every time.
class ExportsTest : public ::testing::Test {
 protected:
  // Takes the steps of a real choice in their order: reserve, create the staged file, add. It uses
  // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  uint32_t open(const fs::path& target) {
    auto reservation = exports.reserve(target);
    EXPECT_TRUE(reservation.ok()) << (reservation.ok() ? "" : reservation.error());
    auto file = PartFile::create(target);
    EXPECT_TRUE(file.ok());
    return exports.add(std::move(*reservation), std::move(*file));
  }
  // Counts staged files as well as finished ones, which shows whether anything was left behind.
  size_t files_in_folder() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
  }

  // Members are destroyed in reverse order, so the exports drop their staged files while the
  // folder still exists.
  ScratchFolder folder;
  Exports exports;
};

TEST_F(ExportsTest, IdsCountFromOneAndAnUnusedReservationTakesNone) {
  EXPECT_EQ(open(folder / "a.mp4"), 1u);
  { auto unused = exports.reserve(folder / "b.mp4"); }
  // The block above has already released its hold on this path, or `open` would fail. The id is 2,
  // not 3, because ids are drawn in `add` and not in `reserve`.
  EXPECT_EQ(open(folder / "b.mp4"), 2u);
}

TEST_F(ExportsTest, APathBeingWrittenOrReservedIsRefusedInAnyCase) {
  const fs::path first = folder / "Holiday.MP4";
  auto held = exports.reserve(first);
  ASSERT_TRUE(held.ok());
  // Two choices of one path at once: the second is refused while the first has not yet opened its file.
  auto again = exports.reserve(folder / "holiday.mp4");
  ASSERT_FALSE(again.ok());
  // The sentence shows the path as it was asked for, not the key it is compared by.
  EXPECT_EQ(again.error(), (folder / "holiday.mp4").string() + " is being exported already: choose another name");
  auto file = PartFile::create(first);
  ASSERT_TRUE(file.ok());
  uint32_t id = exports.add(std::move(*held), std::move(*file));
  // The folder `x` does not exist: `..` is resolved in the text alone, which leaves `HOLIDAY.mp4`
  // in the same folder as the export being written.
  EXPECT_FALSE(exports.reserve(folder / "x" / ".." / "HOLIDAY.mp4").ok());
  ASSERT_TRUE(exports.finish(id).ok());
  // The finished export is still listed under its id but no longer holds the name.
  EXPECT_TRUE(exports.reserve(folder / "holiday.mp4").ok());
  // Lower-casing ASCII alone would leave `Ä` and `Ö` as they are.
  EXPECT_EQ(Exports::path_key("/V/ÄÖ.MP4"), "/v/äö.mp4");
}

// An export that missed a write would replace the earlier export with a damaged file; it is refused instead and
// can only be discarded.
TEST_F(ExportsTest, AnExportThatMissedAWriteIsNotFinishedOverTheEarlierOne) {
  const fs::path target = folder / "film.mp4";
  write_file(target, "the earlier export");
  // A fault of 0 injects nothing. The second case fails by its position: the four bytes of `lost`
  // would start at the bound and end beyond it.
  struct Case {
    const char* what;
    uint64_t position;
    int fault;
    std::string text;
  } cases[] = {
      {"a full drive", 0, ENOSPC, "the drive is full"},
      {"a write past the size bound", kMaxPartFileBytes, 0, "an export cannot be that large"},
  };
  for (const Case& c : cases) {
    uint32_t id = open(target);
    ASSERT_TRUE(exports.write(id, 0, "new").ok());
    {
      // The fault is confined to this block, so the write after it reaches the disk again.
      std::optional<platform::FaultForTesting> full;
      if (c.fault) full.emplace(platform::FaultForTesting::Step::Write, c.fault);
      auto written = exports.write(id, c.position, "lost");
      ASSERT_FALSE(written.ok()) << c.what;
      EXPECT_EQ(written.error(), c.text);
    }
    // This continues at byte 3, right after `new`, and succeeds, yet it does not make up for the
    // lost write: the finish below must still fail.
    ASSERT_TRUE(exports.write(id, 3, " and more").ok());
    auto finished = exports.finish(id);
    ASSERT_FALSE(finished.ok()) << c.what;
    EXPECT_EQ(finished.error(), "a write of this export failed, so it cannot be finished");
    EXPECT_EQ(read_file(target), "the earlier export") << c.what;
    ASSERT_TRUE(exports.discard(id).ok());
    // The one file left is the earlier export. The discard also frees the name, without which the
    // next case could not open the same target.
    EXPECT_EQ(files_in_folder(), 1u) << c.what;
  }
}

TEST_F(ExportsTest, DiscardOfAFinishedExportSparesTheFileANewerExportPutThere) {
  const fs::path target = folder / "film.mp4";
  uint32_t older = open(target);
  ASSERT_TRUE(exports.write(older, 0, "old").ok());
  ASSERT_TRUE(exports.finish(older).ok());
  // The older export is finished but not yet discarded, so two entries now name one target.
  uint32_t newer = open(target);
  ASSERT_TRUE(exports.write(newer, 0, "new").ok());
  ASSERT_TRUE(exports.finish(newer).ok());
  // The file's inode is now the newer export's, so this removes the older entry and reports
  // success without touching the file.
  ASSERT_TRUE(exports.discard(older).ok());
  EXPECT_EQ(read_file(target), "new");
  // The newer export still owns the file, so this time it is deleted. The last discard meets an
  // unknown id, which counts as done.
  ASSERT_TRUE(exports.discard(newer).ok());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(exports.discard(newer).ok());
}

TEST_F(ExportsTest, ForgetKeepsAFinishedFileAndDropsAStagedOne) {
  write_file(folder / "kept.mp4", "earlier");
  uint32_t finished = open(folder / "kept.mp4");
  uint32_t writing = open(folder / "dropped.mp4");
  ASSERT_TRUE(exports.write(writing, 0, "partial").ok());
  // Until it is finished, the earlier file of that name stays as it was.
  ASSERT_TRUE(exports.write(finished, 0, "whole").ok());
  EXPECT_EQ(read_file(folder / "kept.mp4"), "earlier");
  ASSERT_TRUE(exports.finish(finished).ok());
  exports.forget(finished);
  exports.forget(writing);
  // This id was not handed out; forgetting it has no effect.
  exports.forget(99);
  EXPECT_EQ(read_file(folder / "kept.mp4"), "whole");
  // Only `kept.mp4` remains: the forgotten staged file is gone, and `dropped.mp4` did not come
  // into being.
  EXPECT_EQ(files_in_folder(), 1u);
  // The id is unknown once forgotten, even though its file is still on the disk.
  EXPECT_EQ(exports.size(finished).error(), "there is no such export");
}

}  // namespace
}  // namespace durira::exports
