// The two numeric decisions of a conversion: the frame rate measured from the first pictures, and
// the set-up of the MP4 writer with one H.264 and one AAC stream.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/media_foundation/ffmpeg_layer.h"
#include "core/media_foundation/probe.h"

namespace durira::media {

inline constexpr std::array<FrameRate, 16> STANDARD_FRAME_RATES = {{
    {24000, 1001},
    {24, 1},
    {25, 1},
    {30000, 1001},
    {30, 1},
    {48, 1},
    {50, 1},
    {60000, 1001},
    {60, 1},
    {8, 1},
    {10, 1},
    {12, 1},
    {15, 1},
    {20, 1},
    {100, 1},
    {120, 1},
}};

// The picture format the H.264 encoder is fed.
inline constexpr AVPixelFormat kEncoderPixelFormat = AV_PIX_FMT_YUV420P;

// Pictures keep their own times in the copy, at this resolution (seconds ÷ 90000).
inline constexpr AVRational kVideoTimeBase = {1, 90000};

enum class H264Profile { High = 100, Main = 77 };

struct EncoderAttempt {
  H264Profile profile;
  bool encoder_parameters;  // one key frame a second and unconstrained variable bit rate
};

inline constexpr std::array<EncoderAttempt, 3> H264_PROFILES = {{
    {H264Profile::High, true},
    {H264Profile::High, false},
    {H264Profile::Main, false},
}};

// The decoded video as it is handed to the encoder.
struct VideoPlan {
  uint32_t rate_num = 30;
  uint32_t rate_den = 1;
  uint32_t par_num = 1;
  uint32_t par_den = 1;
  int source_stream = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct AudioPlan {
  int source_stream = 0;
  uint32_t channels = 2;
  uint32_t rate = 48000;
};

struct SinkSetup {
  OutputPtr writer;
  CodecPtr video_encoder;
  CodecPtr audio_encoder;
  int video_stream = -1;
  int audio_stream = -1;
};

// Times in 100-nanosecond units, in any order: the rate their spacing shows, snapped to a
// standard rate within 1 %; the declared rate when there are fewer than two distinct times.
FrameRate measure_frame_rate(std::vector<int64_t> times, uint32_t declared_num, uint32_t declared_den);

// Bits per second: width × height × fps × 0.2, kept within 2 ... 50 Mbit/s.
int64_t video_bit_rate(uint32_t width, uint32_t height, uint32_t rate_num, uint32_t rate_den);
// One key frame a second: the rate rounded, at least 1.
int key_frame_interval(uint32_t rate_num, uint32_t rate_den);
int64_t audio_bit_rate(uint32_t channels);

// Opens the MP4 writer at `target` and its encoders, trying each profile of H264_PROFILES in turn
// (one attempt without video), and writes the file header.
Result<SinkSetup, ConvertError> open_sink_writer(const std::string& target, const std::optional<VideoPlan>& video,
                                                 const std::optional<AudioPlan>& audio);

}  // namespace durira::media
