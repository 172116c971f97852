/*
 * Turns one WAV part into text and timed words. hear_part reads the file, has find_speech cut it
 * into voiced segments, and passes each long enough one to decode_segment with its start in
 * seconds, so the word times count from the start of the part. What the sherpa-onnx calls return
 * is copied into C++ values before it is destroyed. Whisper results take a path of their own, both
 * for word times and for the final text.
 */
#include "core/speech/hearing.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/base/utf8.h"
#include "core/speech/wav.h"
#include "core/speech/word_timings.h"

namespace durira::speech {

namespace {

constexpr uint32_t kRate = 16000;
// 512 samples are 32 ms at 16 kHz. The same number is the detector's window size, so each full
// piece fills one window.
constexpr size_t kPiece = 512;
// 1600 samples are a tenth of a second; shorter segments are not decoded.
constexpr size_t kShortestSegment = 1600;
constexpr float kMaxSpeechSeconds = 20.0f;

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  // The system would open the path only up to a NUL: another file than the one named.
  if (path.native().find('\0') != std::string::npos) return fail(std::string(std::strerror(EINVAL)));
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::string(std::strerror(errno)));
  std::ostringstream bytes;
  // An empty file sets the fail bit on bytes, not on in, so it comes back as an empty string and
  // no error.
  bytes << in.rdbuf();
  if (in.bad()) return fail(std::string(std::strerror(errno)));
  return bytes.str();
}

std::string trimmed_text(const char* raw) {
  if (!raw) return {};
  auto chars = utf8::decode_lossy(raw);
  return utf8::encode(utf8::trim_white_space(chars));
}

// The destroy function is reached through the api table, so the table must outlive the detector.
struct DetectorCloser {
  const SherpaApi* api;
  void operator()(const SherpaOnnxVoiceActivityDetector* d) const { api->SherpaOnnxDestroyVoiceActivityDetector(d); }
};

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) out += (out.empty() ? "" : " ") + t;
  return out;
}

}  // namespace

// Moves the finished segments out of the detector's queue, appending them in order to what the
// list already holds. A null front ends the loop early.
void drain_segments(const SherpaApi& api, const SherpaOnnxVoiceActivityDetector* detector,
                    std::vector<VoiceSegment>& segments) {
  while (!api.SherpaOnnxVoiceActivityDetectorEmpty(detector)) {
    const SherpaOnnxSpeechSegment* front = api.SherpaOnnxVoiceActivityDetectorFront(detector);
    if (!front) break;
    VoiceSegment segment{std::max<int64_t>(front->start, 0), {}};
    // The samples are copied before the segment is destroyed, since they belong to it. The Pop
    // that follows is what lets the loop advance to the next one.
    if (front->samples && front->n > 0) segment.samples.assign(front->samples, front->samples + front->n);
    api.SherpaOnnxDestroySpeechSegment(front);
    api.SherpaOnnxVoiceActivityDetectorPop(detector);
    segments.push_back(std::move(segment));
  }
}

Result<std::vector<VoiceSegment>> find_speech(const SherpaApi& api, const std::filesystem::path& silero_model,
                                              const std::vector<float>& samples) {
  CTextHolder texts;
  ASSIGN_OR_RETURN(auto model, texts.path(silero_model));
  ZeroTailed<SherpaOnnxVadModelConfig> held;
  auto& c = held.config;
  c.silero_vad.model = model;
  c.silero_vad.threshold = 0.5f;
  c.silero_vad.min_silence_duration = 0.5f;
  c.silero_vad.min_speech_duration = 0.25f;
  c.silero_vad.window_size = static_cast<int32_t>(kPiece);
  c.silero_vad.max_speech_duration = kMaxSpeechSeconds;
  c.sample_rate = kRate;
  c.num_threads = 1;
  c.provider = "cpu";
  c.debug = 0;
  // The buffer holds 20 + 30 = 50 seconds, well above the longest speech asked for.
  std::unique_ptr<const SherpaOnnxVoiceActivityDetector, DetectorCloser> detector(
      api.SherpaOnnxCreateVoiceActivityDetector(&c, kMaxSpeechSeconds + 30.0f), DetectorCloser{&api});
  if (!detector) return fail("sherpa-onnx could not open Silero's model");
  std::vector<VoiceSegment> segments;
  // The last piece may be shorter: 1200 samples go in as 512, 512 and 176. Draining after each
  // piece keeps finished segments from piling up.
  for (size_t at = 0; at < samples.size(); at += kPiece) {
    size_t n = std::min(kPiece, samples.size() - at);
    api.SherpaOnnxVoiceActivityDetectorAcceptWaveform(detector.get(), samples.data() + at, static_cast<int32_t>(n));
    drain_segments(api, detector.get(), segments);
  }
  // Speech that lasts to the end of the sound has no silence after it to close it. The flush
  // closes it, and the second drain collects it.
  api.SherpaOnnxVoiceActivityDetectorFlush(detector.get());
  drain_segments(api, detector.get(), segments);
  return segments;
}

// The start is where the samples lie in the part, in seconds, and moves the word times there. The
// stream and the result are released by hand, so a new early return must release what exists by
// then.
Result<Heard> decode_segment(const Recognizer& recognizer, const std::vector<float>& samples, double start) {
  const SherpaApi& api = recognizer.api();
  // The count is passed on as an int32_t, which ends at 2^31 - 1.
  if (samples.size() >= (size_t{1} << 31)) return fail("a piece of speech too long");
  const SherpaOnnxOfflineStream* stream = api.SherpaOnnxCreateOfflineStream(recognizer.handle());
  if (!stream) return fail("sherpa-onnx could not start a stream");
  api.SherpaOnnxAcceptWaveformOffline(stream, kRate, samples.data(), static_cast<int32_t>(samples.size()));
  api.SherpaOnnxDecodeOfflineStream(recognizer.handle(), stream);
  const SherpaOnnxOfflineRecognizerResult* result = api.SherpaOnnxGetOfflineStreamResult(stream);
  if (!result) {
    api.SherpaOnnxDestroyOfflineStream(stream);
    return fail("sherpa-onnx gave no result");
  }
  Heard heard{trimmed_text(result->text), {}};
  if (recognizer.kind() == RecognizerKind::whisper) {
    heard.text = tidy_whisper_text(heard.text);
    // These times come from the text and the segment's bounds alone: 32000 samples starting at
    // 10.0 spread the words between 10.0 and 12.0.
    heard.words = spread_word_times(heard.text, start, start + static_cast<double>(samples.size()) / kRate);
  } else if (result->timestamps && result->tokens_arr && result->count > 0) {
    std::vector<std::string> tokens;
    std::vector<float> times(result->timestamps, result->timestamps + result->count);
    // A null token becomes an empty string instead of being skipped, so that tokens, times and
    // durations keep the same indexes.
    for (int32_t i = 0; i < result->count; ++i) tokens.push_back(result->tokens_arr[i] ? result->tokens_arr[i] : "");
    std::optional<std::vector<float>> durations;
    if (result->durations) durations.emplace(result->durations, result->durations + result->count);
    heard.words = tokens_to_words(tokens, times, durations, start);
  }
  api.SherpaOnnxDestroyOfflineRecognizerResult(result);
  api.SherpaOnnxDestroyOfflineStream(stream);
  return heard;
}

Result<Heard> hear_part(const Recognizer& recognizer, const std::filesystem::path& silero_model,
                        const std::filesystem::path& part, const ProgressSink& progress) {
  // Holds a placeholder failure until the block below assigns it, so that the sound can outlive
  // the file's bytes.
  Result<WavSound> sound = fail("");
  {
    // The file's bytes go once its samples are read.
    auto bytes = read_whole_file(part);
    if (!bytes) return fail("the part could not be read: " + bytes.error());
    sound = wav_read_mono16(*bytes);
  }
  if (!sound) return fail("the part could not be heard: " + sound.error());
  // Segment starts and lengths are turned into seconds by dividing by kRate, which would be wrong
  // at another rate.
  if (sound->sample_rate != kRate)
    return fail("the part is at " + std::to_string(sound->sample_rate) + " Hz, not 16000");
  ASSIGN_OR_RETURN(auto segments, find_speech(recognizer.api(), silero_model, sound->samples));
  std::vector<std::string> texts;
  std::vector<TimedWord> words;
  size_t n = segments.size();
  for (size_t i = 0; i < n; ++i) {
    const VoiceSegment& segment = (segments)[i];
    if (segment.samples.size() >= kShortestSegment) {
      // One segment that fails to decode fails the whole part, and the words gathered so far are
      // dropped.
      ASSIGN_OR_RETURN(auto heard,
                       decode_segment(recognizer, segment.samples, static_cast<double>(segment.start) / kRate));
      if (!heard.text.empty()) texts.push_back(std::move(heard.text));
      words.insert(words.end(), heard.words.begin(), heard.words.end());
    }
    // Segments too short to decode count too, so four segments report 0.25, 0.5, 0.75 and 1. A
    // part without speech reports nothing and gives an empty result.
    progress(static_cast<double>(i + 1) / static_cast<double>(n));
  }
  if (recognizer.kind() == RecognizerKind::whisper) {
    // Runs over the words of all segments together. The text is then rebuilt from the words that
    // remain, so that the two agree.
    words = drop_repeated_words(words);
    std::vector<std::string> kept;
    for (const auto& w : words) kept.push_back(w.text);
    return Heard{joined(kept), std::move(words)};
  }
  return Heard{joined(texts), std::move(words)};
}

}  // namespace durira::speech
