// Hearing one part: read its WAV, find its stretches of speech with the Silero voice-activity
// detector, decode each with the worker's recogniser and join the texts and timed words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/base/result.h"
#include "core/speech/recognizer.h"
#include "core/speech/worker_lines.h"

namespace durira::speech {

struct VoiceSegment {
  int64_t start = 0;  // the index of its first sample in the part
  std::vector<float> samples;
};

using ProgressSink = std::function<void(double share)>;

Result<Heard> hear_part(const Recognizer& recognizer, const std::filesystem::path& silero_model,
                        const std::filesystem::path& part, const ProgressSink& progress);

Result<Heard> decode_segment(const Recognizer& recognizer, const std::vector<float>& samples, double start_seconds);

void drain_segments(const SherpaApi& api, const SherpaOnnxVoiceActivityDetector* detector,
                    std::vector<VoiceSegment>& segments);

// The voice-activity segments of 16 kHz samples, with the detector settings hearing uses.
Result<std::vector<VoiceSegment>> find_speech(const SherpaApi& api, const std::filesystem::path& silero_model,
                                              const std::vector<float>& samples);

}  // namespace durira::speech
