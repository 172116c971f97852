// The speech packs' built-in manifests and path functions.
#include <gtest/gtest.h>

#include "core/speech/packs.h"

namespace durira::speech {
namespace {

// The expected totals are written as sums of the single file sizes, so a changed size can be
// traced to its file. For voice, 3 model files and 28 voices of 522240 bytes each make 31 files
// and 199048138 bytes.
TEST(SpeechPacks, ListsFollowTheTables) {
  struct Case {
    SpeechPack pack;
    size_t count;
    uint64_t total;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {SpeechPack::captions, 5, 652184281ull + 11845275 + 6355277 + 93939 + 2327524, "parakeet/encoder.int8.onnx",
       "vad/silero_vad.onnx"},
      {SpeechPack::whisper, 4, 674716297ull + 361080764 + 816730 + 2327524, "whisper/encoder.int8.onnx",
       "vad/silero_vad.onnx"},
      {SpeechPack::voice, 31, 177464632ull + 3618488 + 3342298 + 28ull * 522240, "kokoro/model_uint8.onnx",
       "voices/bm_lewis.bin"},
  };
  for (const auto& c : cases) {
    auto files = pack_files(c.pack);
    ASSERT_TRUE(files) << files.error();
    EXPECT_EQ(files->size(), c.count);
    EXPECT_EQ(pack_total_bytes(*files), c.total);
    EXPECT_EQ(files->front().relative_path, c.first);
    EXPECT_EQ(files->back().relative_path, c.last);
    // Every file has its download address and digest (desktop_tests compares them with the public files').
    EXPECT_TRUE(pack_in_this_build(*files));
  }
  // The three model files come first, so index 3 is the first voice.
  auto voice = *pack_files(SpeechPack::voice);
  EXPECT_EQ(voice[3].relative_path, "voices/af_alloy.bin");
  EXPECT_EQ(voice[3].file.name, "kokoro-voice-af_alloy");
  EXPECT_EQ(voice[6].file.licence, "Apache-2.0");
  EXPECT_EQ(pack_total_bytes({}), 0u);
}

// The manifests are equal but the paths are not: each pack keeps its own copy of the detector's
// model in its own folder.
TEST(SpeechPacks, BothRecognitionPacksEndWithTheSameSileroManifest) {
  auto captions = *pack_files(SpeechPack::captions);
  auto whisper = *pack_files(SpeechPack::whisper);
  EXPECT_EQ(captions.back().file, whisper.back().file);
  EXPECT_EQ(captions.back().file.name, "silero-vad");
  EXPECT_EQ(captions.back().file.version, "v5.1.2");
  EXPECT_EQ(pack_manifests(SpeechPack::captions).back().first, pack_manifests(SpeechPack::whisper).back().first);
  EXPECT_NE(captions_pack_paths("/a/captions").back(), whisper_pack_paths("/a/whisper").back());
}

// Strict about missing fields, trailing text and the outer type, yet an unknown field is accepted.
TEST(SpeechPacks, ManifestTextsAreReadStrictly) {
  auto text = pack_manifests(SpeechPack::voice)[0].first;
  EXPECT_TRUE(text.starts_with("{\n  \"$schema\": \"./manifest.schema.json\",\n  \"name\": "));
  auto with_extra = text;
  // Position 2 is just after the opening brace and its line break, so the text stays valid JSON.
  with_extra.insert(2, "\"extra\": [1],");
  EXPECT_TRUE(read_model_file(with_extra)) << with_extra;

  // Cutting before the comma and closing the brace again keeps the JSON well formed, so the error
  // is about the field and not the syntax.
  auto without_size = text.substr(0, text.find(",\n  \"size_bytes\"")) + "\n}";
  auto failed = pack_files_from({{without_size, "kokoro/model_uint8.onnx"}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the manifest for kokoro/model_uint8.onnx cannot be read: missing field `size_bytes`");

  EXPECT_FALSE(read_model_file(text + "x"));
  EXPECT_FALSE(read_model_file("[]"));
}

// The folders need not exist, as the paths are only joined.
TEST(SpeechPacks, PathsJoinThePackFolder) {
  auto captions = captions_pack_paths("/m/captions-parakeet-tdt-0.6b-v3");
  EXPECT_EQ(captions[0], "/m/captions-parakeet-tdt-0.6b-v3/parakeet/encoder.int8.onnx");
  EXPECT_EQ(captions[3], "/m/captions-parakeet-tdt-0.6b-v3/parakeet/tokens.txt");
  EXPECT_EQ(whisper_pack_paths("/w")[2], "/w/whisper/tokens.txt");
  auto voice = voice_pack_paths("/v");
  // The fourth voice path is a folder; voice_file_path adds the file's name to it.
  EXPECT_EQ(voice[3], "/v/voices");
  EXPECT_EQ(voice_file_path(voice, "af_heart"), Path("/v/voices/af_heart.bin"));
  // A name must match a known voice exactly: other case, an added extension, an empty name and a
  // step out of the folder all give nothing.
  for (const char* unknown : {"AF_HEART", "af_heart.bin", "", "../af_heart"})
    EXPECT_FALSE(voice_file_path(voice, unknown));
  EXPECT_EQ(pack_id(SpeechPack::whisper), "captions-whisper-turbo");
  EXPECT_EQ(pack_display_name(SpeechPack::whisper), "the languages pack");
}

}  // namespace
}  // namespace durira::speech
