// The speech and voice worker lines: written forms and every reading rule.
#include <gtest/gtest.h>

#include <cmath>

#include "core/speech/worker_lines.h"

namespace durira::speech {
namespace {

TEST(SpeechWorkerLines, AnswersReadByTheRules) {
  struct Case {
    const char* line;
    std::optional<SpeechSaid> said;
  };
  // A bare string and a one-key object holding null are the same form, so both give Ready, while
  // "heard" and "progress" need data. Records may be objects in any key order or arrays in field
  // order. An unknown key is ignored, but a missing field, a repeated field or one of the wrong
  // type makes the whole line unreadable.
  const Case cases[] = {
      {"\"ready\"", Ready{}},
      {"{\"ready\":null}", Ready{}},
      {"\"ready\"   \t\r\n", Ready{}},
      {"\"ready\" \"ready\"", std::nullopt},
      {"\"heard\"", std::nullopt},
      {"\"progress\"", std::nullopt},
      {"{\"progress\":null}", std::nullopt},
      {"{\"progress\":\"0.5\"}", std::nullopt},
      {"{\"progress\":0.25}", Progress{0.25}},
      {"{\"failed\":\"no \\\"sound\\\"\\n\"}", Failed{"no \"sound\"\n"}},
      {"{\"heard\":{\"words\":[],\"text\":\"\"}}", Heard{"", {}}},
      {"{\"heard\":{\"text\":\"a\",\"words\":[[\"a\", 0.1, 0.3]],\"extra\":1}}", Heard{"a", {{"a", 0.1, 0.3}}}},
      {"{\"heard\":[\"a b\",[{\"end\":2,\"text\":\"b\",\"start\":1}]]}", Heard{"a b", {{"b", 1, 2}}}},
      {"{\"heard\":{\"text\":\"a\"}}", std::nullopt},
      {"{\"heard\":{\"text\":\"a\",\"text\":\"b\",\"words\":[]}}", std::nullopt},
      {"{\"heard\":{\"text\":\"a\",\"words\":[[\"a\",0.1]]}}", std::nullopt},
      {"{\"heard\":{\"text\":1,\"words\":[]}}", std::nullopt},
      {"{\"heard\":null}", std::nullopt},
      {"{\"spoke\":{\"seconds\":1,\"guessed\":[]}}", std::nullopt},
      {"{\"ready\":null,\"failed\":\"x\"}", std::nullopt},
      {"\"recognise\"", std::nullopt},
      {"[\"ready\"]", std::nullopt},
  };
  // The line is streamed so that a failure names the case in the table.
  for (const auto& c : cases) EXPECT_EQ(read_speech_said(c.line), c.said) << c.line;
}

TEST(SpeechWorkerLines, RequestsReadByTheRules) {
  EXPECT_EQ(read_speech_asked("{\"recognise\":\"/tmp/part-1-2.wav\"}\n"), SpeechAsked(Recognise{"/tmp/part-1-2.wav"}));
  EXPECT_EQ(read_speech_asked("\"stop\""), SpeechAsked(Stop{}));
  EXPECT_EQ(read_speech_asked("{\"stop\":null}\r\n"), SpeechAsked(Stop{}));
  // "recognise" must carry a string and "stop" must carry nothing. "speak" belongs to the voice
  // worker, and text after the first JSON value spoils the line.
  for (const char* unreadable : {"\"recognise\"", "recognise", "{\"recognise\":null}", "{\"recognise\":7}", "\"speak\"",
                                 "{\"stop\":1}", "", "{\"recognise\":\"a\"} x"})
    EXPECT_FALSE(read_speech_asked(unreadable)) << unreadable;
}

TEST(SpeechWorkerLines, NestingDeeperThan128IsUnreadable) {
  // The arrays sit in the field "x", which the reader otherwise ignores, so depth alone decides
  // whether the line is readable.
  auto nested = [](int depth) {
    return "{\"heard\":{\"text\":\"a\",\"words\":[],\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}}";
  };
  // Two levels are the answer's own objects.
  EXPECT_TRUE(read_speech_said(nested(126)));
  // 127 arrays inside the two objects make 129 levels, one past the limit.
  EXPECT_FALSE(read_speech_said(nested(127)));
  // Extreme depth must give the same plain refusal; a reader that recursed without a limit could
  // exhaust the stack here.
  EXPECT_FALSE(read_speech_said(nested(100000)));
}

TEST(SpeechWorkerLines, WrittenFormsKeepTheirFieldOrder) {
  // The variant type is spelled out because Ready belongs to both SpeechSaid and VoiceSaid, so a
  // bare Ready{} would be ambiguous between the write_line overloads. Stop has the same problem
  // among the requests.
  EXPECT_EQ(write_line(SpeechSaid(Ready{})), "\"ready\"\n");
  EXPECT_EQ(write_line(SpeechSaid(Progress{0.5})), "{\"progress\":0.5}\n");
  // JSON has no NaN, so the share is written as null.
  EXPECT_EQ(write_line(SpeechSaid(Progress{std::nan("")})), "{\"progress\":null}\n");
  EXPECT_EQ(write_line(SpeechSaid(Failed{"it \"failed\""})), "{\"failed\":\"it \\\"failed\\\"\"}\n");
  // Whole numbers keep a decimal part, so a start of 0 is written as 0.0.
  EXPECT_EQ(write_line(SpeechSaid(Heard{"hi there", {{"hi", 0, 0.42}, {"there", 0.5, 1}}})),
            "{\"heard\":{\"text\":\"hi there\",\"words\":[{\"text\":\"hi\",\"start\":0.0,\"end\":0.42},"
            "{\"text\":\"there\",\"start\":0.5,\"end\":1.0}]}}\n");
  // Request writers return a Result, since a path can be refused, hence the dereference; answer
  // writers return the string itself.
  EXPECT_EQ(*write_line(SpeechAsked(Recognise{"/a/b.wav"})), "{\"recognise\":\"/a/b.wav\"}\n");
  EXPECT_EQ(*write_line(SpeechAsked(Stop{})), "\"stop\"\n");
  EXPECT_EQ(*write_line(VoiceAsked(Speak{"Hello.", "af_heart", 1.0, "/t/take-1-1.wav"})),
            "{\"speak\":{\"text\":\"Hello.\",\"voice\":\"af_heart\",\"speed\":1.0,\"to\":\"/t/take-1-1.wav\"}}\n");
  EXPECT_EQ(write_line(VoiceSaid(TakeFacts{2.35, {"Durira"}})),
            "{\"spoke\":{\"seconds\":2.35,\"guessed\":[\"Durira\"]}}\n");
}

TEST(SpeechWorkerLines, APathThatIsNotUnicodeIsNeverWritten) {
  // The byte 0xff can never occur in UTF-8. In the voice case below, 0xc3 opens a two-byte
  // character, but "(" cannot continue it.
  auto speech = write_line(SpeechAsked(Recognise{"/tmp/\xff.wav"}));
  ASSERT_FALSE(speech);
  EXPECT_EQ(speech.error(), "path contains invalid UTF-8 characters");
  auto voice = write_line(VoiceAsked(Speak{"a", "af_heart", 1, "/tmp/\xc3(.wav"}));
  ASSERT_FALSE(voice);
  EXPECT_EQ(voice.error(), "path contains invalid UTF-8 characters");
}

TEST(VoiceWorkerLines, ReadByTheSameRules) {
  EXPECT_EQ(
      read_voice_asked("{\"speak\":{\"to\":\"/t.wav\",\"speed\":1.5,\"voice\":\"af_bella\",\"text\":\"Hi\",\"x\":[]}}"),
      VoiceAsked(Speak{"Hi", "af_bella", 1.5, "/t.wav"}));
  // In the array form the position names the field: text, voice, speed, to. The integer 1 is
  // accepted as a speed.
  EXPECT_EQ(read_voice_asked("{\"speak\":[\"Hi\",\"af_bella\",1,\"/t.wav\"]}"),
            VoiceAsked(Speak{"Hi", "af_bella", 1, "/t.wav"}));
  // A null speed is refused; it does not fall back to the default of 1 in Speak.
  EXPECT_FALSE(read_voice_asked("{\"speak\":{\"text\":\"Hi\",\"voice\":\"v\",\"speed\":null,\"to\":\"/t\"}}"));
  EXPECT_FALSE(read_voice_asked("\"speak\""));
  EXPECT_EQ(read_voice_asked("{\"stop\":null}"), VoiceAsked(Stop{}));
  EXPECT_EQ(read_voice_said("{\"spoke\":[2.5,[\"x\"]]}"), VoiceSaid(TakeFacts{2.5, {"x"}}));
  EXPECT_EQ(read_voice_said("{\"spoke\":{\"guessed\":[],\"seconds\":1}}"), VoiceSaid(TakeFacts{1, {}}));
  EXPECT_FALSE(read_voice_said("{\"spoke\":{\"seconds\":1}}"));
  EXPECT_FALSE(read_voice_said("{\"spoke\":{\"seconds\":1,\"guessed\":[1]}}"));
  // "heard" is an answer of the speech worker only, so the voice reader refuses it even when it is
  // well formed.
  EXPECT_FALSE(read_voice_said("{\"heard\":{\"text\":\"\",\"words\":[]}}"));
  EXPECT_EQ(read_voice_said("\"ready\""), VoiceSaid(Ready{}));
}

}  // namespace
}  // namespace durira::speech
