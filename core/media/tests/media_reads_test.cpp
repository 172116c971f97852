/*
 * Tests reading byte ranges of media files, asking for their size and discarding them, through the
 * project that is open. Reads keep file handles in a cache inside that project, so several tests
 * count the cached handles as well as comparing bytes. A refused range or path must give its exact
 * sentence and leave no handle behind. Discard is checked from both sides, on disk and in the
 * index, because it has to clear the file, its derived copies and its rows together.
 */
#include "core/media/media_reads.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/media/tests/media_fixture.h"
#include "core/project/index/project_index.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::pattern_bytes;
using testing::write_file;

class MediaReads : public testing::MediaProject {};

// With no project open, the sentence shows which check came first: a bad range is reported before
// the missing project. Empty and reversed ranges are refused, and 33554432 bytes is the longest
// length allowed.
TEST(MediaReadRange, IsCheckedBeforeTheProject) {
  Projects none;
  EXPECT_EQ(media_read(none, "media/a.wav", 0, 0).error(), "0..0 is not a range the editor reads");
  EXPECT_EQ(media_read(none, "media/a.wav", 5, 4).error(), "5..4 is not a range the editor reads");
  EXPECT_EQ(media_read(none, "media/a.wav", 0, 33554433).error(), "0..33554433 is not a range the editor reads");
  EXPECT_EQ(media_read(none, "media/a.wav", 0, 33554432).error(), "no project is open");
  // One byte at the very top of the 64-bit range passes the check, so the limit applies to the
  // length, end minus start, and not to the position.
  EXPECT_EQ(media_read(none, "media/a.wav", UINT64_MAX - 1, UINT64_MAX).error(), "no project is open");
  EXPECT_EQ(media_size(none, "media/a.wav").error(), "no project is open");
  EXPECT_EQ(media_discard(none, "media/a.wav").error(), "no project is open");
}

TEST_F(MediaReads, AnyRangeReadsBackExactlyAndIsCutAtTheEnd) {
  const std::string bytes = pattern_bytes(1000);
  write_file(root / "media/a.bin", bytes);
  struct Case {
    uint64_t start, end;
    std::string expected;
  };
  // The end is exclusive: 123 to 457 gives 334 bytes. A range that runs past the file is cut, so
  // 990 to 2000 gives the last 10 bytes, and one that starts at or beyond the end gives an empty
  // string, not an error.
  const std::vector<Case> cases = {
      {0, 1000, bytes}, {0, 1, bytes.substr(0, 1)},         {990, 2000, bytes.substr(990)}, {1000, 2000, ""},
      {5000, 6000, ""}, {123, 457, bytes.substr(123, 334)}, {999, 1000, bytes.substr(999)}, {0, 33554432, bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    auto read = media_read(projects, "media/a.bin", c.start, c.end);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, c.expected);
  }
  EXPECT_EQ(*media_size(projects, "media/a.bin"), 1000u);
}

// A FIFO or device where a media file belongs is refused at once; nothing waits behind it.
TEST_F(MediaReads, AFifoInMediaIsRefusedWithoutWaiting) {
  write_file(root / "media/a.bin", "abc");
  const fs::path fifo = root / "media/pipe.mp4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A promise and a detached thread are used because the future of std::async waits in its
  // destructor, which would hang the test on the very fault it looks for.
  std::promise<Result<std::string>> answer;
  auto answered = answer.get_future();
  std::thread([&, done = std::move(answer)]() mutable {
    done.set_value(media_read(projects, "media/pipe.mp4", 0, 10));
  }).detach();
  if (answered.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Lets the stuck reader go before failing, so the test can end.
    int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ::close(writer);
    // The reader uses `projects` by reference, so the test must not end before it has answered.
    answered.wait();
    FAIL() << "media_read of a FIFO did not answer";
  }
  EXPECT_EQ(answered.get().error(), "could not open media/pipe.mp4: it is not a file");
  EXPECT_EQ(*media_read(projects, "media/a.bin", 0, 3), "abc");
  // Refused because the link's target lies outside the project, a different rule from the one that
  // stops the FIFO.
  fs::create_symlink("/dev/zero", root / "media/zero.bin");
  EXPECT_EQ(media_read(projects, "media/zero.bin", 0, 3).error(), "media/zero.bin leads outside the project");
  EXPECT_TRUE(projects.close_open_project());
}

// The file has 3 bytes at the first read and 8 at the second. A length remembered from the first
// read would cut the second to "abc".
TEST_F(MediaReads, AGrowingFileIsReadUpToItsNewEnd) {
  write_file(root / "media/grow.bin", "abc");
  EXPECT_EQ(*media_read(projects, "media/grow.bin", 0, 100), "abc");
  write_file(root / "media/grow.bin", "abcdefgh");
  EXPECT_EQ(*media_read(projects, "media/grow.bin", 0, 100), "abcdefgh");
  EXPECT_EQ(*media_size(projects, "media/grow.bin"), 8u);
}

TEST_F(MediaReads, SixteenHandlesStayOpenAndASeventeenthEmptiesTheCache) {
  for (int i = 0; i < 17; ++i) write_file(root / ("media/f" + std::to_string(i)), std::to_string(i));
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(media_read(projects, "media/f" + std::to_string(i), 0, 10).ok());
  EXPECT_EQ(cached_handles(), 16u);
  // Reading the same 16 files again reuses their handles, so the count must not move.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(media_read(projects, "media/f" + std::to_string(i), 0, 10).ok());
  EXPECT_EQ(cached_handles(), 16u);
  // The seventeenth file does not push out a single old handle: the whole cache is emptied and
  // then holds only f16. Reading f3 afterwards opens it again and makes two.
  EXPECT_EQ(*media_read(projects, "media/f16", 0, 10), "16");
  EXPECT_EQ(cached_handles(), 1u);
  EXPECT_EQ(*media_read(projects, "media/f3", 0, 10), "3");
  EXPECT_EQ(cached_handles(), 2u);
}

TEST_F(MediaReads, MissingFilesAndRefusedPathsFailWithTheirSentences) {
  EXPECT_EQ(media_read(projects, "media/gone.wav", 0, 10).error(),
            "could not open media/gone.wav: No such file or directory (os error 2)");
  EXPECT_EQ(media_size(projects, "media/gone.wav").error(),
            "could not read media/gone.wav: No such file or directory (os error 2)");
  auto outside = media_read(projects, "../elsewhere.wav", 0, 10);
  ASSERT_FALSE(outside.ok());
  EXPECT_NE(outside.error().find("is not a path inside the project"), std::string::npos) << outside.error();
  // Neither the missing file nor the refused path may leave an entry in the cache.
  EXPECT_EQ(cached_handles(), 0u);
}

TEST_F(MediaReads, DiscardClosesTheHandleAndRemovesTheFileItsCopiesAndRows) {
  write_file(root / "media/clip.mov", "movie");
  write_file(root / ".durira/proxies/clip.mov.mp4", "proxy");
  write_file(root / ".durira/converted/clip.mov.mp4", "converted");
  {
    // The hold and the index lock end with this block, before the read and the discard below need
    // the project themselves.
    auto held = projects.hold();
    std::lock_guard<std::mutex> index_lock(held->project->index.lock);
    ProjectIndex& index = *held->project->index.connection;
    ASSERT_TRUE(index.add_media(std::string(64, 'a'), "media/clip.mov", 5, "clip.mov").ok());
    ASSERT_TRUE(index.put_thumb("media/clip.mov", 0, 160, "\xff\xd8\xff").ok());
    ASSERT_TRUE(index.put_peaks("media/clip.mov", 25, "ab").ok());
    ASSERT_TRUE(index.put_proxy("media/clip.mov", ".durira/proxies/clip.mov.mp4", 640, 360).ok());
    ASSERT_TRUE(index.put_conversion("media/clip.mov", ".durira/converted/clip.mov.mp4").ok());
  }
  // Reads once so that a handle is cached; otherwise the count of 0 after the discard would prove
  // nothing.
  ASSERT_EQ(*media_read(projects, "media/clip.mov", 0, 5), "movie");
  EXPECT_EQ(cached_handles(), 1u);

  ASSERT_TRUE(media_discard(projects, "media/clip.mov").ok());
  EXPECT_EQ(cached_handles(), 0u);
  EXPECT_FALSE(fs::exists(root / "media/clip.mov"));
  EXPECT_FALSE(fs::exists(root / ".durira/proxies/clip.mov.mp4"));
  EXPECT_FALSE(fs::exists(root / ".durira/converted/clip.mov.mp4"));
  {
    auto held = projects.hold();
    std::lock_guard<std::mutex> index_lock(held->project->index.lock);
    ProjectIndex& index = *held->project->index.connection;
    // The star unwraps the lookup's result, and what remains tells whether there is a row. The
    // thumb is looked up with the same 0 and 160 it was stored with.
    EXPECT_FALSE(*index.media("media/clip.mov"));
    EXPECT_FALSE(*index.thumb("media/clip.mov", 0, 160));
    EXPECT_FALSE(*index.peaks("media/clip.mov"));
    EXPECT_FALSE(*index.proxy("media/clip.mov"));
    EXPECT_FALSE(*index.conversion("media/clip.mov"));
  }
  // On POSIX systems an open handle still reads a deleted file, so failing at the open confirms
  // that the cached handle was dropped.
  EXPECT_EQ(media_read(projects, "media/clip.mov", 0, 5).error(),
            "could not open media/clip.mov: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace durira
