// The rules of the voice commands: a take request's checks in their order, the take answer's
// layout, the take names, and the voice-clone consent record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/project/tests/scratch.h"
#include "desktop/voice/voice_clone.h"
#include "desktop/voice/voice_commands.h"

namespace durira::voice {
namespace {

using durira::testing::ScratchFolder;
namespace fs = std::filesystem;

// Joins code and message into one string, so a single comparison checks both; "ok" means no
// problem was found.
std::string code_of(std::string_view text, std::string_view voice, double speed) {
  auto problem = take_request_problem(text, voice, speed);
  return problem ? std::string(problem->code) + ": " + std::string(problem->message) : "ok";
}

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Several inputs break more than one rule at once, and the answer expected shows which rule is
// checked first.
TEST(VoiceRequest, IsCheckedInOrder) {
  // U+3000, the ideographic space, counts as blank too. The voice and the speed are also wrong,
  // but the text is judged before them.
  EXPECT_EQ(code_of(" \t\u3000\n", "AF_HEART", 9), "nothing_to_say: there is no text to say");
  EXPECT_EQ(code_of(repeat("a", 20000), "af_heart", 1), "ok");
  // The limit counts characters, not bytes: this one takes three bytes in UTF-8, so 60000 bytes
  // still pass.
  EXPECT_EQ(code_of(repeat("\u3042", 20000), "af_heart", 1), "ok");
  // One character over the limit and an unknown voice together: the length is reported.
  EXPECT_EQ(code_of(repeat("a", 20001), "nobody", 1),
            "too_large: a text is longer than Durira says at once (20000 characters)");
  // Voice names are matched with their case, and the voice is judged before the speed of 9.
  EXPECT_EQ(code_of("Hello", "AF_HEART", 9), "voice_unknown: the voice pack has no voice \"AF_HEART\"");
  // Both ends of the range are allowed; 0.49 and 2.01 below fall just outside.
  EXPECT_EQ(code_of("Hello", "bm_lewis", 0.5), "ok");
  EXPECT_EQ(code_of("Hello", "bm_lewis", 2), "ok");
  EXPECT_EQ(code_of("Hello", "bm_lewis", 0.49), "speed: a voice speaks at 0.5 to 2 times, not 0.49");
  EXPECT_EQ(code_of("Hello", "bm_lewis", 2.01), "speed: a voice speaks at 0.5 to 2 times, not 2.01");
  // The message writes a small number as a plain decimal, not as 1e-07.
  EXPECT_EQ(code_of("Hello", "bm_lewis", 1e-7), "speed: a voice speaks at 0.5 to 2 times, not 0.0000001");
}

TEST(VoiceTake, AnswerIsLengthFactsThenTheWav) {
  auto answer = take_answer({2.5, {"Zorblax", "qu\"ote"}}, "RIFF....WAVE");
  ASSERT_TRUE(answer);
  const std::string json = R"({"seconds":2.5,"guessed":["Zorblax","qu\"ote"]})";
  // Four length bytes, 47 bytes of JSON and the 12 bytes of the WAV text make 63.
  ASSERT_EQ(answer->size(), 4 + json.size() + 12);
  const auto* b = reinterpret_cast<const unsigned char*>(answer->data());
  // Puts the number together byte by byte, so the test fixes the low byte first on any machine: 47
  // is 2F 00 00 00.
  EXPECT_EQ(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24, json.size());
  EXPECT_EQ(answer->substr(4, json.size()), json);
  EXPECT_EQ(answer->substr(4 + json.size()), "RIFF....WAVE");
  // JSON has no NaN, so the length becomes null while the answer is still made.
  EXPECT_EQ(take_answer({std::nan(""), {}}, "")->substr(4), R"({"seconds":null,"guessed":[]})");

  const std::string first = next_take_name(), second = next_take_name();
  const std::string prefix = "take-" + std::to_string(::getpid()) + "-";
  ASSERT_TRUE(first.starts_with(prefix) && first.ends_with(".wav")) << first;
  // stoull stops at ".wav", which leaves the counter; two names made in a row differ by one.
  EXPECT_EQ(std::stoull(second.substr(prefix.size())), std::stoull(first.substr(prefix.size())) + 1);
}

// The defaults pass every rule, so a test changes just the field it is about.
CloneRecord record(std::string account = "studio-1", std::string name = "My voice") {
  return {std::move(account), "voice-123", std::move(name), "own", 1700000000000};
}

TEST(VoiceClone, RecordRules) {
  EXPECT_EQ(record_problem(record()), std::nullopt);
  // A capital, an underscore, an empty name and 65 characters, one over the limit.
  for (std::string bad : std::vector<std::string>{"Studio-1", "studio_1", "", std::string(65, 'a')})
    EXPECT_EQ(record_problem(record(bad)), "\"" + bad + "\" is not an account");
  // Only length and character set count, so 64 hyphens are an account.
  EXPECT_EQ(record_problem(record(std::string(64, '-'))), std::nullopt);
  // 200 characters but 400 bytes: names are measured in characters too.
  EXPECT_EQ(record_problem(record("studio-1", repeat("\u00e9", 200))), std::nullopt);
  // U+0085 is a control character above ASCII and is refused like the tab.
  for (std::string bad : std::vector<std::string>{repeat("n", 201), "  ", "a\tb", "a\u0085b"})
    EXPECT_EQ(record_problem(record("studio-1", bad)), "the cloned voice's name is not one to keep") << bad;
  CloneRecord id = record();
  // One over the 128 allowed; the empty id below fails as blank.
  id.voice_id = repeat("v", 129);
  EXPECT_EQ(record_problem(id), "the cloned voice's id is not one to keep");
  id.voice_id = "";
  EXPECT_EQ(record_problem(id), "the cloned voice's id is not one to keep");
  EXPECT_FALSE(consent_known("Own"));
  EXPECT_TRUE(consent_known("written"));
}

TEST(VoiceClone, LinesAreAppendedAndReadBackUnchanged) {
  ScratchFolder scratch;
  // Neither folder level exists yet, so the first keep_consent has to create both.
  const fs::path folder = scratch.path() / "data/app.durira.desktop";
  ASSERT_TRUE(keep_consent(folder, record("studio-1", "Zoë \"the voice\"")));
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  CloneRecord second = record("studio-2", "Другой");
  second.consent = "written";
  second.at = uint64_t(now);
  ASSERT_TRUE(keep_consent(folder, second));
  // Refused before the file is opened, which is why the third getline below finds nothing.
  EXPECT_EQ(keep_consent(folder, record("Bad")).error(), "\"Bad\" is not an account");

  std::ifstream in(folder / kConsentFile);
  std::string first_line, second_line, third;
  std::getline(in, first_line);
  std::getline(in, second_line);
  EXPECT_FALSE(std::getline(in, third));
  // Compares the raw text, which fixes the key order and shows that "ë" is written as itself and
  // not as an escape.
  EXPECT_EQ(
      first_line,
      R"({"account":"studio-1","voiceId":"voice-123","name":"Zoë \"the voice\"","consent":"own","at":1700000000000})");
  auto parsed = nlohmann::json::parse(second_line);
  EXPECT_EQ(parsed["name"], "Другой");
  EXPECT_EQ(parsed["consent"], "written");
  EXPECT_TRUE(parsed["at"].is_number_unsigned());
}

}  // namespace
}  // namespace durira::voice
