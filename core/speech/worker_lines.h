// The lines of the speech and voice workers: one JSON value per line, enumerations externally
// tagged. The main process writes `Asked` and reads `Said`; each worker does the reverse.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/result.h"

namespace durira::speech {

struct TimedWord {
  std::string text;
  double start = 0;
  double end = 0;
  bool operator==(const TimedWord&) const = default;
};

struct Ready {
  bool operator==(const Ready&) const = default;
};
struct Stop {
  bool operator==(const Stop&) const = default;
};
struct Progress {
  double share = 0;
  bool operator==(const Progress&) const = default;
};
struct Failed {
  std::string text;
  bool operator==(const Failed&) const = default;
};

struct Recognise {
  std::string path;
  bool operator==(const Recognise&) const = default;
};
struct Heard {
  std::string text;
  std::vector<TimedWord> words;
  bool operator==(const Heard&) const = default;
};

// The speech worker's request and answer.
using SpeechAsked = std::variant<Recognise, Stop>;
using SpeechSaid = std::variant<Ready, Progress, Heard, Failed>;

struct Speak {
  std::string text;
  std::string voice;
  double speed = 1;
  std::string to;
  bool operator==(const Speak&) const = default;
};
// `TakeFacts`, the data of the voice worker's `spoke` answer.
struct TakeFacts {
  double seconds = 0;
  std::vector<std::string> guessed;
  bool operator==(const TakeFacts&) const = default;
};

// The voice worker's request and answer.
using VoiceAsked = std::variant<Speak, Stop>;
using VoiceSaid = std::variant<Ready, Progress, TakeFacts, Failed>;

inline constexpr std::string_view kInvalidPathText = "path contains invalid UTF-8 characters";

// Each writer gives the compact JSON text followed by "\n".
Result<std::string> write_line(const SpeechAsked& asked);
std::string write_line(const SpeechSaid& said);
Result<std::string> write_line(const VoiceAsked& asked);
std::string write_line(const VoiceSaid& said);

// Each reader takes one line, with or without its "\n" or "\r\n"; nothing when it is unreadable.
std::optional<SpeechAsked> read_speech_asked(std::string_view line);
std::optional<SpeechSaid> read_speech_said(std::string_view line);
std::optional<VoiceAsked> read_voice_asked(std::string_view line);
std::optional<VoiceSaid> read_voice_said(std::string_view line);

}  // namespace durira::speech
