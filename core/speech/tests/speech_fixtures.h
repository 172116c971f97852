// Test support: a pack folder of stand-in recognition models with the real Silero model (checked
// against the pack's table), speech parts spoken by espeak-ng or flite and shaped by sox, and the
// speech worker run as a child process.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/media_foundation/tests/media_fixtures.h"
#include "core/speech/tests/pack_table.h"
#include "core/speech/wav.h"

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
    expect_pack_file(pack + "/vad/silero_vad.onnx", "vad/silero_vad.onnx");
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

// Where a sentence's sound lies in a part, in seconds.
struct Stretch {
  double start = 0, end = 0;
};

// Five sentences spoken by flite, 0.5 s into one 16 kHz part and apart by pauses of 0.8 to 2.2 s, with
// where each sentence's sound begins and ends (its first and last sample louder than -34 dBFS).
struct SpokenSentences {
  std::string part;
  std::vector<Stretch> sentences;
};

inline const SpokenSentences& five_flite_sentences() {
  static const SpokenSentences spoken = [] {
    const std::vector<std::string> texts = {
        "The morning train left the station on time.",           "Nobody on the platform noticed the small brown dog.",
        "It waited patiently beside the ticket office.",         "Later that day a kind woman gave it some water.",
        "The dog followed her home and stayed there for years.",
    };
    const std::vector<double> pauses = {1.0, 1.6, 0.8, 2.2};
    constexpr uint32_t kRate = 16000;
    constexpr float kLoud = 0.02f;
    SpokenSentences out;
    std::vector<float> samples(kRate / 2, 0.0f);
    for (size_t i = 0; i < texts.size(); ++i) {
      std::string raw = in_scratch("flite-" + std::to_string(i) + "-raw.wav");
      std::string wav = in_scratch("flite-" + std::to_string(i) + ".wav");
      run_or_fail("/usr/bin/flite", {"-voice", "slt", "-t", texts[i], "-o", raw});
      run_or_fail("/usr/bin/sox", {raw, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", wav});
      std::ifstream in(wav, std::ios::binary);
      auto sound = wav_read_mono16(std::string((std::istreambuf_iterator<char>(in)), {}));
      EXPECT_TRUE(sound && !sound->samples.empty()) << wav;
      if (!sound) return out;
      const auto& s = sound->samples;
      auto loud = [&](float v) { return v > kLoud || v < -kLoud; };
      const size_t first = size_t(std::find_if(s.begin(), s.end(), loud) - s.begin());
      const size_t last = s.size() - size_t(std::find_if(s.rbegin(), s.rend(), loud) - s.rbegin());
      out.sentences.push_back({double(samples.size() + first) / kRate, double(samples.size() + last) / kRate});
      samples.insert(samples.end(), s.begin(), s.end());
      const double pause = i < pauses.size() ? pauses[i] : 0.5;
      samples.insert(samples.end(), size_t(pause * kRate), 0.0f);
    }
    out.part = in_scratch("five-sentences.wav");
    std::ofstream(out.part, std::ios::binary) << wav_write_mono16(samples, kRate);
    return out;
  }();
  return spoken;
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
