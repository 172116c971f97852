// Mono 16-bit PCM WAV files held in memory: the parts the page sends for recognition and the
// takes the voice worker writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace durira::speech {

struct WavSound {
  std::vector<float> samples;  // each stored value ÷ 32768
  uint32_t sample_rate = 0;
};

Result<WavSound> wav_read_mono16(std::string_view bytes);
std::string wav_write_mono16(const std::vector<float>& samples, uint32_t sample_rate);

}  // namespace durira::speech
