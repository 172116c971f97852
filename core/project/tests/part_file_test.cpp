/*
 * Takes PartFile through its life in a real scratch folder: create, write at positions, read back,
 * then finish or abandon. Data is staged away from the target, and a successful finish puts it
 * there; a file that is abandoned or dropped unfinished leaves nothing behind. FaultForTesting
 * objects make one step fail with a chosen errno while they are in scope, so a block's closing
 * brace ends the fault. Each test declares its ScratchFolder first, so the PartFile is destroyed
 * while the folder object still lives.
 */
#include "core/project/part_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "core/project/temporary_names.h"
#include "core/project/tests/scratch.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using platform::FaultForTesting;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

// One text serves a finished file, an abandoned one and one whose finish failed at the move.
constexpr const char* kClosed = "this export is no longer being written";
constexpr const char* kTooLarge = "an export cannot be that large";

// Throws because googletest's ASSERT macros need a function that returns void; an exception that
// leaves a test body is reported as its failure.
PartFile make(const fs::path& target) {
  auto file = PartFile::create(target);
  if (!file.ok()) throw std::runtime_error(file.error().text());
  return std::move(file).value();
}

TEST(PartFile, WritesAtPositionsAndReadsBackWhileWriting) {
  ScratchFolder scratch;
  PartFile file = make(scratch / "clip.mp4");
  // "{target}.{pid}-{n}.part": the name tells which process made it.
  const std::string part = file.part().filename().string();
  EXPECT_TRUE(part.starts_with("clip.mp4." + std::to_string(::getpid()) + "-") && part.ends_with(".part")) << part;
  EXPECT_EQ(file.part().parent_path(), scratch.path());
  EXPECT_TRUE(file.delete_mark());
  // One byte at 100 makes the size 101, and the gap from 0 to 99 reads as zeros.
  ASSERT_TRUE(file.write_at(100, "x").ok());
  auto bytes = file.read_range(0, 101);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, std::string(100, '\0') + "x");
  ASSERT_TRUE(file.write_at(0, "ab").ok());  // pieces may come in any order
  // Byte 2 still belongs to the gap. The zero is added as a char because a literal "ab\0" would be
  // cut at it.
  EXPECT_EQ(*file.read_range(0, 3), std::string("ab") + '\0');
  EXPECT_EQ(*file.size(), 101u);
  // A range that starts past the end, here 200 of 101, is an empty success.
  EXPECT_EQ(file.read_range(200, 300)->size(), 0u);
  // Until finished, nothing on disk can pass for the file: neither the target nor the part name exists.
  EXPECT_FALSE(fs::exists(scratch / "clip.mp4"));
  EXPECT_FALSE(fs::exists(file.part()));
}

TEST(PartFile, RefusesWritesAndReadsBeyondItsBounds) {
  ScratchFolder scratch;
  PartFile file = make(scratch / "big.mp4");
  ASSERT_TRUE(file.write_at(kMaxPartFileBytes - 1, "z").ok());
  EXPECT_EQ(*file.size(), kMaxPartFileBytes);
  // The first write fits by one byte and overflows by the next, and the second starts at the
  // limit. The third guards the sum itself: UINT64_MAX + 2 wraps round to 1, which a plain check
  // of position plus length would accept.
  for (auto [position, bytes] :
       {std::pair<uint64_t, std::string>{kMaxPartFileBytes - 1, "zz"}, {kMaxPartFileBytes, "z"}, {UINT64_MAX, "zz"}}) {
    auto written = file.write_at(position, bytes);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind(), PartFileError::Kind::TooLarge);
    EXPECT_EQ(written.error().text(), kTooLarge);
  }
  EXPECT_EQ(*file.size(), kMaxPartFileBytes);

  PartFile small = make(scratch / "small.mp4");
  ASSERT_TRUE(small.write_at(0, "1").ok());
  // A reversed range is refused like an oversized one; in unsigned arithmetic 5 - 10 would be a
  // huge length.
  for (auto [start, end] : {std::pair<uint64_t, uint64_t>{10, 5}, {0, kMaxPartFileRead + 1}}) {
    auto read = small.read_range(start, end);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().text(), kTooLarge);
  }
  // The read limit is inclusive, and the range is cut to the one byte there is.
  EXPECT_EQ(*small.read_range(0, kMaxPartFileRead), "1");
}

TEST(PartFile, FinishReplacesTheTargetAndThenReadsIt) {
  ScratchFolder scratch;
  fs::path target = scratch / "clip.mp4";
  write_file(target, "old contents");
  PartFile file = make(target);
  ASSERT_TRUE(file.write_at(0, "new").ok());
  EXPECT_EQ(read_file(target), "old contents");
  ASSERT_TRUE(file.finish().ok());
  EXPECT_EQ(file.state(), PartFile::State::Finished);
  EXPECT_EQ(read_file(target), "new");
  EXPECT_FALSE(fs::exists(file.part()));
  EXPECT_EQ(*file.size(), 3u);
  // Bytes 1 to 10 of a three-byte file are bytes 1 and 2.
  EXPECT_EQ(*file.read_range(1, 10), "ew");
  EXPECT_EQ(file.write_at(0, "x").error().text(), kClosed);
  EXPECT_EQ(file.finish().error().text(), kClosed);

  ASSERT_TRUE(file.abandon().ok());  // discarding a finished file deletes the target
  EXPECT_FALSE(fs::exists(target));
  ASSERT_TRUE(file.abandon().ok());
  EXPECT_EQ(file.size().error().text(), kClosed);
  EXPECT_EQ(file.read_range(0, 1).error().text(), kClosed);
}

TEST(PartFile, AbandoningOrDroppingLeavesNothing) {
  ScratchFolder scratch;
  {
    // Leaves the scope with neither finish nor abandon, so the destructor has to clean up.
    PartFile dropped = make(scratch / "a.mp4");
    ASSERT_TRUE(dropped.write_at(0, "data").ok());
  }
  PartFile abandoned = make(scratch / "b.mp4");
  ASSERT_TRUE(abandoned.write_at(0, "data").ok());
  ASSERT_TRUE(abandoned.abandon().ok());
  ASSERT_TRUE(abandoned.abandon().ok());
  EXPECT_EQ(abandoned.write_at(0, "x").error().text(), kClosed);
  EXPECT_EQ(abandoned.finish().error().text(), kClosed);
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

TEST(PartFile, ReplacesALinkPlantedAtThePartNameWithoutFollowingIt) {
  ScratchFolder scratch;
  write_file(scratch / "elsewhere.txt", "keep me");
  // An earlier file at the target makes the finish go through the part name.
  write_file(scratch / "clip.mp4", "earlier");
  PartFile file = make(scratch / "clip.mp4");
  // The part name is fixed at creation, so the link can be planted before finish comes to use it.
  fs::create_symlink(scratch / "elsewhere.txt", file.part());
  ASSERT_TRUE(file.write_at(0, "video").ok());
  ASSERT_TRUE(file.finish().ok());
  EXPECT_EQ(read_file(scratch / "clip.mp4"), "video");
  EXPECT_EQ(read_file(scratch / "elsewhere.txt"), "keep me");
}

TEST(PartFile, UsesANamedPartFileWhereUnnamedFilesAreMissing) {
  ScratchFolder scratch;
  // EOPNOTSUPP is what Linux gives for O_TMPFILE on a filesystem without it. The fault lasts to
  // the end of the test, so the second create takes the named route too.
  FaultForTesting no_unnamed(FaultForTesting::Step::Unnamed, EOPNOTSUPP);
  PartFile file = make(scratch / "clip.mp4");
  EXPECT_FALSE(file.delete_mark());
  ASSERT_TRUE(file.write_at(0, "x").ok());
  EXPECT_TRUE(fs::exists(file.part()));
  EXPECT_FALSE(fs::exists(scratch / "clip.mp4"));
  ASSERT_TRUE(file.abandon().ok());
  EXPECT_FALSE(fs::exists(file.part()));

  // The named part file is never created through a link planted at its name.
  write_file(scratch / "elsewhere.txt", "keep me");
  // The next name this thread makes is known: the process id and the counter's next value.
  const uint64_t next = next_temporary_number() + 1;
  fs::create_symlink(scratch / "elsewhere.txt",
                     scratch / ("b.mp4." + std::to_string(::getpid()) + "-" + std::to_string(next) + ".part"));
  // Create must fail here; opening through the link would put the staged bytes into elsewhere.txt.
  auto planted = PartFile::create(scratch / "b.mp4");
  ASSERT_FALSE(planted.ok());
  EXPECT_EQ(planted.error().kind(), PartFileError::Kind::Io);
  EXPECT_EQ(read_file(scratch / "elsewhere.txt"), "keep me");
}

TEST(PartFile, TellsAFullDriveFromOtherFailures) {
  ScratchFolder scratch;
  PartFile file = make(scratch / "clip.mp4");
  {
    FaultForTesting full(FaultForTesting::Step::Write, ENOSPC);
    EXPECT_EQ(file.write_at(0, "x").error().text(), "the drive is full");
  }
  {
    // A used-up quota reads the same as a full disk, while other errors keep the system's text and
    // number.
    FaultForTesting quota(FaultForTesting::Step::Write, EDQUOT);
    EXPECT_EQ(file.write_at(0, "x").error().text(), "the drive is full");
  }
  {
    FaultForTesting broken(FaultForTesting::Step::Write, EIO);
    auto written = file.write_at(0, "x");
    EXPECT_EQ(written.error().kind(), PartFileError::Kind::Io);
    EXPECT_EQ(written.error().text(), "Input/output error (os error 5)");
  }
  // Failed writes do not close the file.
  ASSERT_TRUE(file.write_at(0, "x").ok());
}

TEST(PartFile, AFailedFinishKeepsTheStagedDataUntilAbandoned) {
  ScratchFolder scratch;
  fs::path target = scratch / "clip.mp4";
  write_file(target, "old");
  // The target is the one entry expected, so a second one would be a leftover part file.
  auto only_the_target = [&] {
    return std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()) == 1;
  };
  PartFile file = make(target);
  ASSERT_TRUE(file.write_at(0, "data").ok());
  {
    FaultForTesting flush_fails(FaultForTesting::Step::Flush, EIO);
    ASSERT_FALSE(file.finish().ok());
  }
  // Still open, writing and without a name: the flush comes before the file is named.
  EXPECT_TRUE(file.delete_mark());
  EXPECT_TRUE(only_the_target());
  // Extends "data" at its end; the "data+" found later at the part name shows that this write was
  // kept.
  ASSERT_TRUE(file.write_at(4, "+").ok());
  {
    FaultForTesting move_fails(FaultForTesting::Step::Move, EACCES);
    ASSERT_FALSE(file.finish().ok());
  }
  // The state stays Writing although writes, size and another finish are refused from here on, so
  // the state alone does not say that a write will work.
  EXPECT_EQ(file.state(), PartFile::State::Writing);
  EXPECT_EQ(file.write_at(0, "x").error().text(), kClosed);
  EXPECT_EQ(file.size().error().text(), kClosed);
  EXPECT_EQ(file.finish().error().text(), kClosed);
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(read_file(file.part()), "data+");
  // After a failed move the data has a name on disk, and abandon has to remove that as well.
  ASSERT_TRUE(file.abandon().ok());
  EXPECT_TRUE(only_the_target());
}

TEST(PartFile, ReportsAMissingFolder) {
  ScratchFolder scratch;
  // A missing parent folder is not made, and the error comes from create, not from the first
  // write.
  auto file = PartFile::create(scratch / "missing" / "clip.mp4");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().text(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace durira
