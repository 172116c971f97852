/*
 * Stores thumbnails, frames, sound peaks and probe results under a media path in the open project
 * and checks what is read back. Fixture tests write with a put or set call and read with the
 * matching getter, so both directions are covered together. A record that was never stored is no
 * error: the byte getters succeed with an empty string and media_probe succeeds with nullopt. A
 * refused write must leave the earlier state as it was, which the tests confirm by reading the
 * same key again.
 */
#include "core/media/media_records.h"

#include <gtest/gtest.h>

#include "core/media/tests/media_fixture.h"

namespace durira {
namespace {

using testing::pattern_bytes;

class MediaRecords : public testing::MediaProject {
 protected:
  // Adds the row through the index connection directly, since media_set_probe refuses a path that
  // has no row. The index lock is declared after the hold, so it is released first, while the
  // project is still held. A failed ASSERT here leaves only this helper, not the calling test.
  void import(const std::string& path) {
    auto held = projects.hold();
    std::lock_guard<std::mutex> index_lock(held->project->index.lock);
    ASSERT_TRUE(held->project->index.connection->add_media(std::string(64, 'b'), path, 1, "x").ok());
  }
};

// Puts the three JPEG start bytes before the pattern, so the total is exactly length: jpeg(10, 1)
// is 3 + 7 bytes. A length below 3 would wrap the unsigned subtraction.
std::string jpeg(size_t length, unsigned seed) { return "\xff\xd8\xff" + pattern_bytes(length - 3, seed); }

TEST(MediaRecordsClosed, EveryCommandNeedsAnOpenProject) {
  Projects none;
  EXPECT_EQ(media_probe(none, "media/a").error(), "no project is open");
  EXPECT_EQ(media_set_probe(none, "media/a", "{}").error(), "no project is open");
  EXPECT_EQ(media_thumb(none, "media/a", 0, 1).error(), "no project is open");
  EXPECT_EQ(media_put_thumb(none, "media/a", 0, 1, jpeg(10, 1)).error(), "no project is open");
  EXPECT_EQ(media_frame(none, "media/a", 0, 1).error(), "no project is open");
  EXPECT_EQ(media_put_frame(none, "media/a", 0, 1, jpeg(10, 1)).error(), "no project is open");
  EXPECT_EQ(media_peaks(none, "media/a").error(), "no project is open");
  EXPECT_EQ(media_put_peaks(none, "media/a", 1, "").error(), "no project is open");
}

TEST_F(MediaRecords, ThumbnailsAndFramesStoreAndReadBackByteExactly) {
  EXPECT_EQ(*media_thumb(projects, "media/a.mov", 0, 160), "");
  EXPECT_EQ(*media_frame(projects, "media/a.mov", 0, 90), "");
  // 524288 and 262144 bytes are the largest thumbnail and frame accepted; one byte more is refused
  // in the next test.
  const std::string small = jpeg(524288, 1), large = jpeg(2000, 2), frame = jpeg(262144, 3);
  ASSERT_TRUE(media_put_thumb(projects, "media/a.mov", 1500, 160, small).ok());
  ASSERT_TRUE(media_put_thumb(projects, "media/a.mov", 1500, 320, large).ok());
  ASSERT_TRUE(media_put_frame(projects, "media/a.mov", 1500, 90, frame).ok());
  EXPECT_EQ(*media_thumb(projects, "media/a.mov", 1500, 160), small);
  EXPECT_EQ(*media_thumb(projects, "media/a.mov", 1500, 320), large);
  EXPECT_EQ(*media_frame(projects, "media/a.mov", 1500, 90), frame);
  // Size 160 at this time exists only as a thumbnail, so the frame lookup must miss: the two kinds
  // do not share records.
  EXPECT_EQ(*media_frame(projects, "media/a.mov", 1500, 160), "");

  const std::string again = jpeg(100, 4);
  // A second put under the same path, time and size replaces the first, even with far fewer bytes.
  ASSERT_TRUE(media_put_thumb(projects, "media/a.mov", 1500, 160, again).ok());
  EXPECT_EQ(*media_thumb(projects, "media/a.mov", 1500, 160), again);
}

TEST_F(MediaRecords, RefusedWritesStoreNothing) {
  EXPECT_FALSE(media_put_thumb(projects, "media/a.mov", 0, 160, jpeg(524289, 1)).ok());
  EXPECT_FALSE(media_put_thumb(projects, "media/a.mov", 0, 160, "not a jpeg").ok());
  EXPECT_FALSE(media_put_frame(projects, "media/a.mov", 0, 90, jpeg(262145, 1)).ok());
  // Rates 0 and 1001 lie just outside the accepted ones; 1000 is stored in the next test. The rate
  // of 25 below is valid, so there it is the odd byte count that is refused.
  EXPECT_FALSE(media_put_peaks(projects, "media/a.mov", 0, "ab").ok());
  EXPECT_FALSE(media_put_peaks(projects, "media/a.mov", 1001, "ab").ok());
  EXPECT_FALSE(media_put_peaks(projects, "media/a.mov", 25, "abc").ok());
  auto outside = media_put_thumb(projects, "../a.mov", 0, 160, jpeg(10, 1));
  ASSERT_FALSE(outside.ok());
  EXPECT_NE(outside.error().find("is not a path inside the project"), std::string::npos);
  EXPECT_EQ(*media_thumb(projects, "media/a.mov", 0, 160), "");
  EXPECT_EQ(*media_frame(projects, "media/a.mov", 0, 90), "");
  EXPECT_EQ(*media_peaks(projects, "media/a.mov"), "");
}

TEST_F(MediaRecords, PeaksAnswerTheRateThenTheBytes) {
  ASSERT_TRUE(media_put_peaks(projects, "media/a.wav", 25, "").ok());
  // The rate comes first as four little-endian bytes, 25 being 0x19, so empty peaks still differ
  // from peaks never stored. The explicit length keeps the zero bytes, which a plain C string
  // would cut off.
  EXPECT_EQ(*media_peaks(projects, "media/a.wav"), std::string("\x19\0\0\0", 4));

  const std::string data = pattern_bytes(2097152);
  ASSERT_TRUE(media_put_peaks(projects, "media/b.wav", 1000, data).ok());
  auto answer = media_peaks(projects, "media/b.wav");
  ASSERT_EQ(answer->size(), 2097156u);
  // 1000 is 0x03E8, so the low byte E8 comes first, then 03.
  EXPECT_EQ(answer->substr(0, 4), std::string("\xe8\x03\0\0", 4));
  EXPECT_EQ(answer->substr(4), data);
}

TEST_F(MediaRecords, ProbesNeedAnImportedFile) {
  EXPECT_EQ(*media_probe(projects, "media/never.mov"), std::nullopt);
  EXPECT_EQ(media_set_probe(projects, "media/never.mov", "{}").error(), "media/never.mov was not imported");
  import("media/a.mov");
  EXPECT_EQ(*media_probe(projects, "media/a.mov"), std::nullopt);
  const std::string probe = R"({"durationMs":1500,"video":{"width":1920}})";
  ASSERT_TRUE(media_set_probe(projects, "media/a.mov", probe).ok());
  EXPECT_EQ(*media_probe(projects, "media/a.mov"), probe);
  EXPECT_FALSE(media_set_probe(projects, "media/a.mov", "[1]").ok());
  // This is a valid object, but its 262144 letters and 8 other characters make 262152 bytes, which
  // is too long.
  EXPECT_FALSE(media_set_probe(projects, "media/a.mov", "{\"a\":\"" + std::string(262144, 'x') + "\"}").ok());
  EXPECT_EQ(*media_probe(projects, "media/a.mov"), probe);
}

}  // namespace
}  // namespace durira
