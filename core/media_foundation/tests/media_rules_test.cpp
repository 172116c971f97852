// The pure rules of the media engine: sizes, frame rates, bit rates, codec names, arguments.
#include <gtest/gtest.h>

#include "core/media_foundation/encoder_setup.h"
#include "core/media_foundation/media_worker.h"
#include "core/media_foundation/probe.h"

namespace durira::media {
namespace {

TEST(MediaRules, DefaultOutputSize) {
  // Each row gives stored size, pixel shape and expected size. The tall 2160x3840 picture is bound
  // by its height: 2304 / 3840 is 0.6, and 2160 x 0.6 is 1296.
  struct Case {
    uint32_t w, h, pn, pd, ew, eh;
  } cases[] = {
      {1920, 1080, 1, 1, 1920, 1080},
      {7680, 4320, 1, 1, 4096, 2304},
      {1440, 1080, 4, 3, 1920, 1080},
      {720, 576, 16, 15, 768, 576},
      {720, 480, 8, 9, 640, 480},
      {2160, 3840, 1, 1, 1296, 2304},
      {5000, 1000, 1, 1, 4096, 818},
      {721, 481, 1, 1, 720, 480},
      {0, 0, 1, 1, 2, 2},
      {1, 1, 1, 1, 2, 2},
      {100, 100, 0, 0, 100, 100},
  };
  for (const auto& c : cases) {
    auto [w, h] = default_output_size(c.w, c.h, c.pn, c.pd);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
}

TEST(MediaRules, MeasuredFrameRate) {
  // Gaps are in units of 100 ns, so 400000 is 0.04 s, or 25 pictures a second. The jitter shifts
  // every second time.
  auto spaced = [](double gap, int count, double jitter = 0) {
    std::vector<int64_t> times;
    for (int i = 0; i < count; ++i) times.push_back(std::llround(i * gap + ((i % 2) ? jitter : 0)));
    return times;
  };
  EXPECT_EQ(measure_frame_rate(spaced(400000, 6), 24, 1), (FrameRate{25, 1}));
  // The gap is 333666.67, so the rounded times lie unevenly, 333667 or 333666 apart, and must
  // still give 30000/1001.
  EXPECT_EQ(measure_frame_rate(spaced(10'000'000.0 * 1001 / 30000, 6), 30, 1), (FrameRate{30000, 1001}));
  EXPECT_EQ(measure_frame_rate(spaced(333333, 6), 1000, 1), (FrameRate{30, 1}));
  EXPECT_EQ(measure_frame_rate(spaced(555556, 6), 18, 1), (FrameRate{18, 1}));  // declared 18 is exact enough
  // With no usable declared rate and no standard rate close by, the gap itself becomes the rate:
  // 10000000/555556, reduced by 4.
  EXPECT_EQ(measure_frame_rate(spaced(555556, 6), 1000, 1), (FrameRate{2500000, 138889}));
  // Fewer than two distinct times keep the declared rate.
  EXPECT_EQ(measure_frame_rate({}, 24000, 1001), (FrameRate{24000, 1001}));
  EXPECT_EQ(measure_frame_rate({5, 5, 5}, 24000, 1001), (FrameRate{24000, 1001}));
  // Any order; one odd gap (a dropped picture) does not count.
  EXPECT_EQ(measure_frame_rate({1600000, 0, 400000, 800000, 2400000, 2000000}, 0, 0), (FrameRate{25, 1}));
  // Exactly 1 % off a standard rate snaps to it; a little more does not.
  EXPECT_EQ(measure_frame_rate(spaced(400000 * 1.01, 6), 0, 0), (FrameRate{25, 1}));
  // The gap here is 404080, against 404000 in the line above, which sits right on the limit.
  EXPECT_NE(measure_frame_rate(spaced(400000 * 1.0102, 6), 0, 0), (FrameRate{25, 1}));
}

TEST(MediaRules, BitRatesAndKeyFrames) {
  // The expected values follow 0.2 bit per pixel: 1920 x 1080 x 30 x 0.2 is 12441600. The 640x480
  // case would give 1536000 and is raised to 2000000; the 2160-line case would give about 99.5
  // million and is held at 50000000.
  EXPECT_EQ(video_bit_rate(1920, 1080, 30, 1), 12'441'600);
  EXPECT_EQ(video_bit_rate(1280, 720, 30000, 1001), 5'524'076);
  EXPECT_EQ(video_bit_rate(640, 480, 25, 1), 2'000'000);
  EXPECT_EQ(video_bit_rate(3840, 2160, 60, 1), 50'000'000);
  EXPECT_EQ(video_bit_rate(1920, 1080, 30, 0), 12'441'600);  // no rate counts as 30
  // The interval is about one second of pictures: 29.97 rounds to 30, and 0.1 is raised to 1
  // because an interval of 0 would be meaningless.
  EXPECT_EQ(key_frame_interval(30000, 1001), 30);
  EXPECT_EQ(key_frame_interval(25, 1), 25);
  EXPECT_EQ(key_frame_interval(1, 10), 1);
  EXPECT_EQ(audio_bit_rate(1), 128'000);
  EXPECT_EQ(audio_bit_rate(2), 192'000);
}

// Packs four letters with the first in the lowest byte, the order fourcc_text unpacks. The array
// of five includes the closing zero, so a literal of another length does not compile.
uint32_t tag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

TEST(MediaRules, CodecNames) {
  EXPECT_EQ(video_codec_name(AV_CODEC_ID_HEVC, tag("hvc1")), "HEVC (H.265)");
  EXPECT_EQ(video_codec_name(AV_CODEC_ID_MPEG2VIDEO, 0), "MPEG-2");
  EXPECT_EQ(video_codec_name(AV_CODEC_ID_MPEG4, tag("XVID")), "MPEG-4 Part 2 (DivX or Xvid)");
  EXPECT_EQ(video_codec_name(AV_CODEC_ID_MPEG4, tag("mp4v")), "MPEG-4 Part 2");
  EXPECT_EQ(video_codec_name(AV_CODEC_ID_PRORES, tag("apch")), "ProRes");
  EXPECT_EQ(video_codec_name(AV_CODEC_ID_NONE, tag("ABC ")), "ABC");
  // The highest byte, 0x01, is a control character, so the tag cannot serve as a name.
  EXPECT_EQ(video_codec_name(AV_CODEC_ID_NONE, 0x01424344), "an unknown kind");
  EXPECT_EQ(video_codec_name(AV_CODEC_ID_THEORA, 0), "an unknown kind");
  EXPECT_EQ(audio_codec_name(AV_CODEC_ID_PCM_S16LE, 1), "PCM");
  EXPECT_EQ(audio_codec_name(AV_CODEC_ID_PCM_F32LE, 3), "PCM");
  // The mu-law id lies in the PCM range, so this row guards the order of lookups in
  // audio_codec_name.
  EXPECT_EQ(audio_codec_name(AV_CODEC_ID_PCM_MULAW, 7), "G.711");
  EXPECT_EQ(audio_codec_name(AV_CODEC_ID_ADPCM_MS, 2), "ADPCM");
  EXPECT_EQ(audio_codec_name(AV_CODEC_ID_EAC3, 0), "Dolby Digital Plus (E-AC-3)");
  EXPECT_EQ(audio_codec_name(AV_CODEC_ID_NONE, 255), "audio format 0x00FF");
  EXPECT_EQ(audio_codec_name(AV_CODEC_ID_NONE, tag("abcd")), "an unknown kind");
}

// Sides from 2 to 16384 pass, with an optional plus sign and leading zeros. 4294967296 is one past
// the largest uint32_t and must be refused, not wrapped to 0.
TEST(MediaRules, PictureSideArguments) {
  struct Case {
    const char* text;
    std::optional<uint32_t> value;
  } cases[] = {
      {"640", 640},  {"+640", 640}, {"2", 2},           {"16384", 16384},    {"0002", 2}, {"1", {}},
      {"16385", {}}, {"-640", {}},  {"+", {}},          {"-", {}},           {"", {}},    {"x360", {}},
      {"36 0", {}},  {"++6", {}},   {"4294967296", {}}, {"99999999999", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_picture_side(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace durira::media
