// The Kokoro engine on the real ONNX Runtime with the CMU dictionary from npm and the 28 real voice tables of
// the voice pack (from kokoro-js, checked against the pack's table). The model is a stand-in
// (fixtures/make_kokoro_stand_in.py) and the letter-to-sound weights are random: the real Kokoro model
// and g2p checkpoint cannot be had here.
#include "core/voice/kokoro/kokoro_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/speech/packs.h"
#include "core/speech/tests/pack_table.h"
#include "core/voice/kokoro/tests/voice_pack_fixture.h"
#include "core/voice/text/chunks.h"

namespace durira::voice {
namespace {

using namespace testing;

// A sentence of about 150 token ids: two do not fit one piece, so each is a piece of its own.
constexpr std::string_view kLongSentence =
    "The quiet river carried the small wooden boat past the old mill, the sleeping village and the long "
    "green fields where the farmers had gathered their harvest before the rain. ";

// A failed load is recorded as a test failure and comes back as null, so a test that goes on to
// use the engine has to check the pointer first.
std::unique_ptr<VoiceEngine> load(const std::string& pack) {
  auto engine = voice_engine_load(kRuntime, built_in_manifest(), speech::voice_pack_paths(pack), 2);
  EXPECT_TRUE(engine) << (engine ? "" : engine.error());
  return engine ? std::move(*engine) : nullptr;
}

// Loaded on first use and kept for the rest of the process, so voices cached by one test are still
// there in the next. Tests that damage a pack load their own engine.
VoiceEngine& shared_engine() {
  static std::unique_ptr<VoiceEngine> engine = load(stand_in_voice_pack());
  return *engine;
}

// Gives the error text, or "loaded" when nothing failed, so that an unexpected success shows up in
// the string comparison.
std::string load_failure(const std::string& pack, const std::string& runtime = kRuntime) {
  auto engine = voice_engine_load(runtime, built_in_manifest(), speech::voice_pack_paths(pack), 1);
  return engine ? "loaded" : engine.error();
}

// Reads the source voice folder rather than a pack's copy, which gives the expectations a table
// the engine did not supply.
std::vector<float> real_voice(const std::string& id) {
  return *read_voice_table(file_bytes(std::string(DURIRA_KOKORO_VOICES) + "/" + id + ".bin"));
}

TEST(KokoroVoiceTable, IsWholeRowsOf256Floats) {
  // 1000 bytes are 250 floats, short of one row of 1024 bytes. Zero bytes divide evenly into rows
  // but are refused as well, since no style could be taken from them.
  EXPECT_EQ(read_voice_table(std::string(1000, '\0')).error(), "a voice is rows of 256 numbers, not 1000 bytes");
  EXPECT_EQ(read_voice_table("").error(), "a voice is rows of 256 numbers, not 0 bytes");
  std::vector<float> table = real_voice("af_heart");
  ASSERT_EQ(table.size(), 510u * 256u);
  EXPECT_EQ(style_row(table, 3).data(), table.data() + 3 * 256);
  // A piece longer than the table reaches takes the last row: 600 ids use row 509.
  EXPECT_EQ(style_row(table, 600).data(), table.data() + 509 * 256);
  EXPECT_EQ(style_row(table, 3).size(), 256u);
}

TEST(KokoroInputs, IdsArePutBetweenZerosAndSpeedsWrittenPlainly) {
  const int64_t ids[] = {50, 83};
  EXPECT_EQ(model_input_ids(ids), (std::vector<int64_t>{0, 50, 83, 0}));
  // An empty piece still yields the two enclosing zeros.
  EXPECT_EQ(model_input_ids({}), (std::vector<int64_t>{0, 0}));
  // 1e-7 is the case where the usual shortest formatting would switch to an exponent.
  for (auto [speed, text] : std::vector<std::pair<double, std::string>>{
           {3, "3"}, {0.25, "0.25"}, {0.49, "0.49"}, {2.01, "2.01"}, {1e-7, "0.0000001"}, {-1.5, "-1.5"}})
    EXPECT_EQ(plain_number(speed), text);
  EXPECT_TRUE(speed_allowed(0.5) && speed_allowed(2));
  // NaN compares false with both limits, so a check that merely looked for speeds outside the
  // range would let it pass.
  EXPECT_FALSE(speed_allowed(0.49) || speed_allowed(2.01) || speed_allowed(std::nan("")));
}

// The stand-in speaks each id of a piece (with its zeros) as 600 samples of (id / 1000 + style[0]) * speed.
TEST(KokoroEngine, SpeaksEachPieceThroughTheModelAndJoinsThem) {
  VoiceEngine& engine = shared_engine();
  // Two sentences of about 150 ids exceed the 200 ids of a joined run, so there are at least two
  // pieces. The invented last word is missing from the dictionary and has to be guessed.
  const std::string text = std::string(kLongSentence) + std::string(kLongSentence) + "Zorblax!";
  PhonemeContext context{engine.dictionary, &engine.g2p};
  // The expectation comes from the same chunker and dictionary, so this test checks how the engine
  // speaks and joins the pieces, not where they are cut.
  ChunkedText expected = kokoro_chunks(context, text);
  ASSERT_GE(expected.chunks.size(), 2u);

  std::vector<double> progress;
  auto spoken = voice_engine_say(engine, text, "bf_emma", 1.5, [&](double share) { progress.push_back(share); });
  ASSERT_TRUE(spoken) << spoken.error();
  const std::vector<float> table = real_voice("bf_emma");
  size_t at = 0;
  for (const PhonemeChunk& chunk : expected.chunks) {
    // The row is chosen by the ids of the piece without its two zeros.
    const float style = style_row(table, chunk.ids.size())[0];
    // Stops the test before the reads below could run past the end of the samples.
    ASSERT_LE(at + (chunk.ids.size() + 2) * 600, spoken->samples.size());
    // The leading zero adds nothing, which leaves style times speed over the first 600 samples;
    // index 599 is the last of them.
    EXPECT_FLOAT_EQ(spoken->samples[at], style * 1.5f);
    EXPECT_FLOAT_EQ(spoken->samples[at + 599], style * 1.5f);
    // The second block belongs to the first real id: id 50 would give (0.05 + style) * 1.5.
    EXPECT_FLOAT_EQ(spoken->samples[at + 600], (float(chunk.ids[0]) / 1000 + style) * 1.5f);
    // The closing zero is token number n + 1, so its block starts at (n + 1) * 600.
    EXPECT_FLOAT_EQ(spoken->samples[at + (chunk.ids.size() + 1) * 600], style * 1.5f);
    at += (chunk.ids.size() + 2) * 600;
  }
  // Equal sizes show that nothing is inserted between the pieces or after the last one.
  EXPECT_EQ(spoken->samples.size(), at);
  EXPECT_EQ(spoken->guessed, expected.guessed);
  EXPECT_EQ(spoken->guessed, std::vector<std::string>{"Zorblax"});
  std::vector<double> shares;
  // Progress is reported after each piece as the share done, so the last report is exactly 1.
  for (size_t i = 1; i <= expected.chunks.size(); ++i) shares.push_back(double(i) / double(expected.chunks.size()));
  EXPECT_EQ(progress, shares);
}

// The 28 voice files are the voice pack's own (from kokoro-js), and each speaks through its table's row.
TEST(KokoroEngine, SpeaksWithEachOfTheRealVoices) {
  VoiceEngine& engine = shared_engine();
  PhonemeContext context{engine.dictionary, &engine.g2p};
  const ChunkedText expected = kokoro_chunks(context, "Hello there.");
  ASSERT_EQ(expected.chunks.size(), 1u);
  const size_t n = expected.chunks[0].ids.size();
  // An empty function: the engine has to accept a take whose progress nobody follows.
  const ProgressSink none;
  for (std::string_view id : speech::KOKORO_VOICES) {
    const std::string voice(id);
    SCOPED_TRACE(voice);
    const std::string file = std::string(DURIRA_KOKORO_VOICES) + "/" + voice + ".bin";
    speech::testing::expect_pack_file(file, "voices/" + voice + ".bin");
    const std::vector<float> table = real_voice(voice);
    ASSERT_EQ(table.size(), 510u * 256u);
    // A wrong byte order or a damaged file would be likely to show up as infinities or NaN.
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](float v) { return std::isfinite(v); }));
    auto spoken = voice_engine_say(engine, "Hello there.", voice, 1, none);
    ASSERT_TRUE(spoken) << spoken.error();
    ASSERT_EQ(spoken->samples.size(), (n + 2) * 600);
    EXPECT_FLOAT_EQ(spoken->samples[0], style_row(table, n)[0]);
    EXPECT_FLOAT_EQ(spoken->samples[600], float(expected.chunks[0].ids[0]) / 1000 + style_row(table, n)[0]);
  }
}

// Each sentence has about 150 ids, so no two join and four pieces remain. Quarters are exact in
// binary, which lets the shares be compared with plain equality.
TEST(KokoroEngine, FourPiecesReportFourQuarters) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += kLongSentence;
  std::vector<double> progress;
  auto spoken =
      voice_engine_say(shared_engine(), text, "af_heart", 1, [&](double share) { progress.push_back(share); });
  ASSERT_TRUE(spoken) << spoken.error();
  EXPECT_EQ(progress, (std::vector<double>{0.25, 0.5, 0.75, 1}));
}

TEST(KokoroEngine, RefusesBadTakesAndStaysUsable) {
  VoiceEngine& engine = shared_engine();
  const ProgressSink none;
  EXPECT_EQ(voice_engine_say(engine, "Hello.", "af_heart", 2.01, none).error(),
            "a voice speaks at 0.5 to 2 times, not 2.01");
  EXPECT_EQ(voice_engine_say(engine, "Hello.", "af_heart", std::nan(""), none).error(),
            "a voice speaks at 0.5 to 2 times, not nan");
  // Voice names are matched with their case.
  EXPECT_EQ(voice_engine_say(engine, "Hello.", "AF_HEART", 1, none).error(),
            "the voice pack has no voice \"AF_HEART\"");
  // Text of punctuation alone leaves the chunker with no pieces, and the engine reports that
  // instead of returning an empty take.
  EXPECT_EQ(voice_engine_say(engine, " ... ", "af_heart", 1, none).error(), "the text has nothing in it to say");
  // The same engine still speaks after the refusals, here at the slowest speed allowed.
  EXPECT_TRUE(voice_engine_say(engine, "Hello.", "af_heart", 0.5, none));
}

TEST(KokoroEngine, ReadsEachVoiceOnceAndChecksItsSize) {
  // This test deletes and overwrites voice files, so it works on a pack of its own and leaves the
  // shared one whole.
  const std::string pack = in_scratch("voice-pack-voices");
  make_voice_pack(pack);
  auto engine = load(pack);
  ASSERT_TRUE(engine);
  const ProgressSink none;
  ASSERT_TRUE(voice_engine_say(*engine, "Hello.", "am_adam", 1, none));
  // With the file gone, the second take can succeed only from the table kept in `voice_cache`.
  fs::remove(fs::path(pack) / "voices/am_adam.bin");
  EXPECT_TRUE(voice_engine_say(*engine, "Hello again.", "am_adam", 1, none)) << "the voice was read again";

  // This voice has not been used yet, so the engine has to read the damaged file.
  write_bytes(fs::path(pack) / "voices/bm_lewis.bin", std::string(1000, '\1'));
  EXPECT_EQ(voice_engine_say(*engine, "Hello.", "bm_lewis", 1, none).error(),
            "a voice is rows of 256 numbers, not 1000 bytes");
  // An unknown name and a known voice whose file is missing give different errors; the removal of
  // af_sky below covers the second.
  EXPECT_EQ(voice_engine_say(*engine, "Hello.", "am_adam_", 1, none).error(),
            "the voice pack has no voice \"am_adam_\"");
  fs::remove(fs::path(pack) / "voices/af_sky.bin");
  EXPECT_EQ(voice_engine_say(*engine, "Hello.", "af_sky", 1, none).error(),
            "the voice could not be read: No such file or directory");
}

TEST(KokoroEngine, LoadFailuresSayWhatIsWrong) {
  const std::string no_style = in_scratch("voice-pack-no-style");
  // The other model is copied under the usual file name, so the file is found and the refusal
  // comes from what the model contains.
  make_voice_pack(no_style, "model_without_style.onnx");
  EXPECT_EQ(load_failure(no_style), "the voice pack's model is not Kokoro's");

  const std::string broken = in_scratch("voice-pack-broken");
  make_voice_pack(broken);
  write_bytes(fs::path(broken) / "kokoro/model_uint8.onnx", "not a model");
  // The rest of the message is the library's own wording, so the test compares just the prefix.
  EXPECT_TRUE(load_failure(broken).starts_with("Kokoro's model could not be loaded: ")) << load_failure(broken);

  // Writing the pack again repairs the file broken above, so the next failure has a single cause.
  make_voice_pack(broken);
  // The file is readable but holds nothing except a comment, which must not pass for a dictionary.
  write_bytes(fs::path(broken) / "kokoro/cmudict.dict", ";;; comments only\n");
  EXPECT_EQ(load_failure(broken), "the voice pack's CMUdict has no words");
  fs::remove(fs::path(broken) / "kokoro/cmudict.dict");
  EXPECT_EQ(load_failure(broken), "CMUdict could not be read: No such file or directory");

  make_voice_pack(broken);
  fs::remove(fs::path(broken) / "kokoro/g2p_en.npz");
  EXPECT_EQ(load_failure(broken), "g2p_en's model could not be read: No such file or directory");

  const std::string empty_runtime = in_scratch("no-runtime");
  // The folder exists but is empty, so the error names the first file of the manifest.
  fs::create_directories(empty_runtime);
  EXPECT_EQ(load_failure(stand_in_voice_pack(), empty_runtime),
            built_in_manifest().files[0].name + " is missing from Durira's speech folder");
}

}  // namespace
}  // namespace durira::voice
