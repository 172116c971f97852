// Test support: a pack folder of stand-in models with the real Silero model, speech parts spoken
// by espeak-ng and shaped by sox, and the speech worker run as a child process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/media_foundation/tests/media_fixtures.h"

namespace durira::speech::testing {

using media::testing::ChildRun;
using media::testing::in_scratch;
using media::testing::run_program;
using media::testing::scratch;

inline const std::string kRuntime = DURIRA_SPEECH_RUNTIME;

// The pack folder holding both kinds of stand-in model and the real Silero model, made once.
inline const std::string& stand_in_pack() {
  static const std::string folder = [] {
    std::string pack = in_scratch("pack");
    ChildRun made = run_program("/usr/bin/python3",
                                {DURIRA_SOURCE_DIR "/core/speech/tests/fixtures/make_stand_in_models.py", pack});
    EXPECT_EQ(made.exit_code, 0) << "the stand-in models could not be made";
    std::filesystem::create_directories(pack + "/vad");
    std::filesystem::copy_file(DURIRA_SPEECH_TEST_FILES "/silero_vad.onnx", pack + "/vad/silero_vad.onnx",
                               std::filesystem::copy_options::overwrite_existing);
    return pack;
  }();
  return folder;
}

inline void run_or_fail(const std::string& program, const std::vector<std::string>& args) {
  ChildRun run = run_program(program, args);
  EXPECT_EQ(run.exit_code, 0) << program << " failed";
}

// A phrase spoken by espeak-ng as a 16 kHz mono 16-bit WAV.
inline std::string spoken(const std::string& name, const std::string& words) {
  std::string raw = in_scratch(name + "-22k.wav"), out = in_scratch(name + ".wav");
  run_or_fail("/usr/bin/espeak-ng", {"-w", raw, words});
  run_or_fail("/usr/bin/sox", {raw, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", out});
  return out;
}

inline const std::string& first_phrase() {
  static const std::string path = spoken("first", "hello there, this is the first sentence");
  return path;
}
inline const std::string& second_phrase() {
  static const std::string path = spoken("second", "and here comes the second one");
  return path;
}

// Speech, 2 s of silence, speech: the part hearing is tested on.
inline const std::string& two_phrases_part() {
  static const std::string part = [] {
    const std::string& first = first_phrase();
    const std::string& second = second_phrase();
    std::string padded = in_scratch("first-padded.wav"), out = in_scratch("two-phrases.wav");
    run_or_fail("/usr/bin/sox", {first, padded, "pad", "0.5", "2"});
    run_or_fail("/usr/bin/sox", {padded, second, "-b", "16", "-e", "signed-integer", out, "pad", "0", "0.5"});
    return out;
  }();
  return part;
}

// Three phrases, each after 2 s of silence.
inline const std::string& three_phrases_part() {
  static const std::string part = [] {
    std::string third = spoken("third", "and this is the last one");
    std::string padded = in_scratch("third-padded.wav"), out = in_scratch("three-phrases.wav");
    run_or_fail("/usr/bin/sox", {third, padded, "pad", "2", "0.5"});
    run_or_fail("/usr/bin/sox", {two_phrases_part(), padded, "-b", "16", "-e", "signed-integer", out});
    return out;
  }();
  return part;
}

// A phrase, a word too short for the stand-in transducer to say anything, and a phrase, each
// after 2 s of silence.
inline const std::string& phrase_word_phrase_part() {
  static const std::string part = [] {
    std::string word = spoken("hi", "hi");
    std::string padded = in_scratch("hi-padded.wav"), out = in_scratch("phrase-word-phrase.wav");
    run_or_fail("/usr/bin/sox", {word, padded, "pad", "2", "2"});
    run_or_fail("/usr/bin/sox", {first_phrase(), padded, second_phrase(), "-b", "16", "-e", "signed-integer", out,
                                 "pad", "0.5", "0.5"});
    return out;
  }();
  return part;
}

// The part converted by sox with extra output options (rate, channels, encoding).
inline std::string converted_part(const std::string& name, const std::vector<std::string>& options) {
  std::string out = in_scratch(name);
  std::vector<std::string> args = {two_phrases_part()};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(out);
  run_or_fail("/usr/bin/sox", args);
  return out;
}

}  // namespace durira::speech::testing
