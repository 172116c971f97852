// The lines a media worker writes on its standard output, one compact JSON object each, and the
// records they carry. The main process reads them back with read_worker_line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace durira::media {

struct NativeVideo {
  std::string codec;
  uint32_t width = 0;
  uint32_t height = 0;
  std::optional<double> fps;
  bool interlaced = false;
  bool decodable = false;
  bool operator==(const NativeVideo&) const = default;
};

struct NativeAudio {
  std::string codec;
  uint32_t channels = 0;
  uint32_t sampleRate = 0;
  bool decodable = false;
  bool operator==(const NativeAudio&) const = default;
};

struct NativeProbe {
  std::optional<double> durationSeconds;
  std::optional<NativeVideo> video;
  std::optional<NativeAudio> audio;
  bool operator==(const NativeProbe&) const = default;
};

struct Converted {
  uint32_t width = 0;
  uint32_t height = 0;
  double durationSeconds = 0;
  uint64_t videoFrames = 0;
  double audioSeconds = 0;
  bool hardware = false;
  bool operator==(const Converted&) const = default;
};

struct ProgressLine {
  double share = 0;
  bool operator==(const ProgressLine&) const = default;
};

struct FailedLine {
  std::string text;
  bool operator==(const FailedLine&) const = default;
};

// Variants in their declared order: progress, probe, done, failed.
using MediaWorkerLine = std::variant<ProgressLine, NativeProbe, Converted, FailedLine>;

// A float in the shortest form that reads back the same, "1.0" for whole values, an exponent for
// very small or large ones, and "null" for NaN or infinity.
std::string json_number(double value);
// A JSON string literal: quote, backslash and control characters escaped, all else as UTF-8.
std::string json_string(std::string_view text);

// {"progress":x}: the progress object shared with the speech and voice workers.
std::string progress_line_json(double share);
std::string native_probe_json(const NativeProbe& probe);
std::string converted_json(const Converted& converted);
std::string worker_line_json(const MediaWorkerLine& line);

// One line (without its line end) read back; nothing when it is unreadable.
std::optional<MediaWorkerLine> read_worker_line(std::string_view line);

}  // namespace durira::media
