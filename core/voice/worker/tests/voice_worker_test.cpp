#include "core/voice/worker/voice_worker.h"

#include <gtest/gtest.h>

#include "core/speech/wav.h"
#include "core/voice/kokoro/tests/voice_pack_fixture.h"

namespace durira::voice {
namespace {

using namespace testing;

// Puts the switch in front, so three arguments from a test make the five argv entries the worker
// demands, program name included.
ChildRun run_worker(const std::vector<std::string>& args, const std::vector<std::string>& input) {
  std::vector<std::string> all = {"--voice-worker"};
  all.insert(all.end(), args.begin(), args.end());
  return run_program(DURIRA_VOICE_WORKER_HOST, all, input);
}

std::string speak_line(const std::string& text, const std::string& voice, const std::string& to) {
  std::string line = *speech::write_line(speech::VoiceAsked(speech::Speak{text, voice, 1, to}));
  line.pop_back();  // the test's writer ends each line itself
  return line;
}

TEST(VoiceWorkerThreads, TakesOneTo256WithAnOptionalPlus) {
  // One is both a valid count and the fallback, so the refused rows expect 1 as well. They cover
  // values just outside the range, a missing number, a second sign and a number too large for 64
  // bits.
  for (auto [text, threads] : std::vector<std::pair<std::string, int>>{{"0", 1},
                                                                       {"257", 1},
                                                                       {"-3", 1},
                                                                       {"+", 1},
                                                                       {"abc", 1},
                                                                       {"", 1},
                                                                       {"++8", 1},
                                                                       {"+-8", 1},
                                                                       {"99999999999999999999", 1},
                                                                       {"+8", 8},
                                                                       {"256", 256},
                                                                       {"1", 1}})
    EXPECT_EQ(voice_threads_argument(text), threads) << text;
}

TEST(VoiceWorker, AWrongArgumentCountEndsWithTwoAndNoOutput) {
  // The thread count is left out, so the worker stops before it loads anything.
  ChildRun run = run_worker({kRuntime, stand_in_voice_pack()}, {});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_TRUE(run.lines.empty());
}

TEST(VoiceWorker, MakesTakesUntilStoppedAndSkipsWhatItCannotRead) {
  const std::string first = in_scratch("take-first.wav"), second = in_scratch("take-second.wav");
  // Six lines go in: one unreadable, two good takes, one take into a missing folder, the stop, and
  // a request after it. Eight lines come out, because "ready" comes first, each take reports
  // progress, and the stop gets no answer.
  ChildRun run = run_worker(
      {kRuntime, stand_in_voice_pack(), "+2"},
      {"hello", speak_line("Hello, Zorblax.", "af_heart", first), speak_line("Hello again.", "af_heart", second),
       speak_line("Hello.", "af_heart", "/no/such/folder/take.wav"), "\"stop\"",
       speak_line("never said", "af_heart", in_scratch("never.wav"))});
  EXPECT_EQ(run.exit_code, 0);
  // Guards the fixed indexes up to 5; the exact count is checked before index 7 is used.
  ASSERT_GE(run.lines.size(), 6u);
  EXPECT_EQ(run.lines[0], "\"ready\"");
  EXPECT_EQ(run.lines[1], "{\"failed\":\"the worker did not understand the request\"}");
  EXPECT_EQ(run.lines[2], "{\"progress\":1.0}");
  auto wav = speech::wav_read_mono16(file_bytes(first));
  ASSERT_TRUE(wav) << wav.error();
  EXPECT_EQ(wav->sample_rate, 24000u);
  auto facts = speech::read_voice_said(run.lines[3]);
  ASSERT_TRUE(facts && std::holds_alternative<speech::TakeFacts>(*facts)) << run.lines[3];
  // The reported length must equal the samples in the file divided by the rate, so facts and file
  // cannot drift apart.
  EXPECT_DOUBLE_EQ(std::get<speech::TakeFacts>(*facts).seconds, double(wav->samples.size()) / 24000);
  EXPECT_EQ(std::get<speech::TakeFacts>(*facts).guessed, std::vector<std::string>{"Zorblax"});
  // The second take comes from the same worker, with no second "ready".
  EXPECT_EQ(run.lines[4], "{\"progress\":1.0}");
  EXPECT_TRUE(run.lines[5].starts_with("{\"spoke\":{\"seconds\":")) << run.lines[5];
  EXPECT_TRUE(fs::exists(second));
  ASSERT_EQ(run.lines.size(), 8u);
  EXPECT_EQ(run.lines[7], "{\"failed\":\"the take could not be written: No such file or directory\"}");
  // A request queued behind the stop is not carried out.
  EXPECT_FALSE(fs::exists(in_scratch("never.wav")));
}

TEST(VoiceWorker, AFailedLoadIsSaidAndEndsWithOne) {
  const std::string no_style = in_scratch("worker-pack-no-style");
  make_voice_pack(no_style, "model_without_style.onnx");
  // A load failure replaces "ready", so its message is the one line of output.
  ChildRun run = run_worker({kRuntime, no_style, "1"}, {});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.lines, std::vector<std::string>{"{\"failed\":\"the voice pack's model is not Kokoro's\"}"});
}

}  // namespace
}  // namespace durira::voice
