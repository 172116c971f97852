// Reading and writing mono 16-bit WAV parts.
#include <gtest/gtest.h>

#include "core/speech/wav.h"

namespace durira::speech {
namespace {

// WAV numbers are stored low byte first: 0x1234 becomes 34 12. le32 puts the low half first in the
// same way.
std::string le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// An odd body is followed by a zero byte that its size does not count: a body of 7 bytes is
// written with size 7 and takes up 8.
std::string chunk(std::string_view id, const std::string& body) {
  std::string out = std::string(id) + le32(static_cast<uint32_t>(body.size())) + body;
  if (body.size() % 2) out += '\0';
  return out;
}

// The byte rate and frame size follow from the other values: 16000 Hz, mono, 16 bits gives 32000
// and 2.
std::string fmt_body(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  return le16(tag) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) + le16(channels * bits / 8) +
         le16(bits);
}

// The RIFF size covers "WAVE" and the chunks but not the first 8 bytes, hence the 4.
std::string riff(const std::string& chunks) {
  return "RIFF" + le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

TEST(Wav, WrittenHeaderAndSamples) {
  std::string bytes = wav_write_mono16({1.5f, -1.0f, 0.5f, 0.0f}, 24000);
  ASSERT_EQ(bytes.size(), 44u + 8);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The file is 44 + 8 = 52 bytes, and its size field leaves out the first 8, giving 44.
  EXPECT_EQ(bytes.substr(4, 4), le32(8 + 36));
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.substr(16, 20), le32(16) + fmt_body(1, 1, 24000, 16));
  EXPECT_EQ(bytes.substr(36, 8), "data" + le32(8));
  // 1.5 is clamped to full scale, and -1 becomes -32767, not -32768. 0.5 x 32767 = 16383.5 is
  // rounded to 16384.
  EXPECT_EQ(bytes.substr(44), le16(32767) + le16(static_cast<uint16_t>(-32767)) + le16(16384) + le16(0));
}

TEST(Wav, ReadsBackWhatWasWritten) {
  auto sound = wav_read_mono16(wav_write_mono16({0.25f, -0.5f}, 16000));
  ASSERT_TRUE(sound) << sound.error();
  EXPECT_EQ(sound->sample_rate, 16000u);
  ASSERT_EQ(sound->samples.size(), 2u);
  // Writing scales by 32767 but reading divides by 32768, so a value may come back up to about one
  // step off.
  EXPECT_NEAR(sound->samples[0], 0.25f, 1.0f / 32768);
  EXPECT_FLOAT_EQ(sound->samples[1], -16384.0f / 32768);
}

TEST(Wav, WalksOverOtherAndOddChunksAndCutsLyingSizes) {
  std::string samples = le16(100) + le16(static_cast<uint16_t>(-200)) + le16(300);
  // The body has 7 bytes, so the reader must also step over the padding byte to find the format
  // chunk.
  std::string odd = chunk("LIST", "INFOabc");
  auto walked = wav_read_mono16(riff(odd + chunk("fmt ", fmt_body(1, 1, 16000, 16)) + chunk("data", samples)));
  ASSERT_TRUE(walked) << walked.error();
  EXPECT_EQ(walked->samples.size(), 3u);
  EXPECT_FLOAT_EQ(walked->samples[1], -200.0f / 32768);

  // The data chunk claims far more than the file holds, and the file ends on an odd byte.
  std::string lying = riff(chunk("fmt ", fmt_body(1, 1, 16000, 16))) + "data" + le32(1000000) + samples + "x";
  // Of the million bytes claimed, 7 are there: three whole samples, and a last byte that is
  // dropped.
  auto cut = wav_read_mono16(lying);
  ASSERT_TRUE(cut) << cut.error();
  EXPECT_EQ(cut->samples.size(), 3u);

  auto empty = wav_read_mono16(wav_write_mono16({}, 16000));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->samples.empty());
}

TEST(Wav, RefusedFilesSayWhy) {
  std::string fmt16 = chunk("fmt ", fmt_body(1, 1, 16000, 16));
  struct Case {
    std::string bytes;
    const char* error;
  };
  // The cases follow the reader through the file: the RIFF and WAVE marks, a chunk header that
  // breaks off, a short format, sound before format, then each format value it refuses. The last
  // two have a good format but no data chunk, or only its name without a size.
  const Case cases[] = {
      {"RIFF", "it is not a WAV file"},
      {"RIFF" + le32(4) + "AVI ", "it is not a WAV file"},
      {"RIFF" + le32(4) + "WAVEfmt", "it has no sound in it"},
      {riff("fmt " + le32(16) + "\x01\x00\x01\x00"), "its format is cut short"},
      {riff(chunk("data", le16(1)) + fmt16), "its sound comes before its format"},
      {riff(chunk("fmt ", fmt_body(3, 1, 16000, 32)) + chunk("data", le32(0))),
       "its sound is not 16-bit PCM (format 3, 32 bits)"},
      {riff(chunk("fmt ", fmt_body(65534, 1, 16000, 16)) + chunk("data", le16(0))),
       "its sound is not 16-bit PCM (format 65534, 16 bits)"},
      {riff(chunk("fmt ", fmt_body(1, 2, 16000, 16)) + chunk("data", le32(0))), "it has 2 channels, not one"},
      {riff(chunk("fmt ", fmt_body(1, 1, 0, 16)) + chunk("data", le16(0))), "its sample rate is 0"},
      {riff(fmt16), "it has no sound in it"},
      {riff(fmt16 + "data"), "it has no sound in it"},
  };
  for (const auto& c : cases) {
    auto read = wav_read_mono16(c.bytes);
    ASSERT_FALSE(read) << c.error;
    EXPECT_EQ(read.error(), c.error);
  }
}

}  // namespace
}  // namespace durira::speech
