// Probing a file: its first video and first sound stream, their codecs in words a user knows,
// whether they can be decoded here, and the picture size a conversion would make.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/base/result.h"
#include "core/media_foundation/ffmpeg_layer.h"
#include "core/media_foundation/worker_lines.h"

namespace durira::media {

struct FrameRate {
  uint32_t num = 0;
  uint32_t den = 0;
  bool operator==(const FrameRate&) const = default;
};

struct NativeVideoFormat {
  AVCodecID codec = AV_CODEC_ID_NONE;
  uint32_t codec_tag = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t par_num = 1;
  uint32_t par_den = 1;
  std::optional<FrameRate> rate;
  bool interlaced = false;
};

struct NativeAudioFormat {
  AVCodecID codec = AV_CODEC_ID_NONE;
  uint32_t codec_tag = 0;
  uint32_t channels = 0;
  uint32_t rate = 0;
};

// Stream indexes of the first video stream (cover pictures aside) and the first sound stream.
struct StreamChoice {
  std::optional<int> video;
  std::optional<int> audio;
};

inline constexpr std::string_view kUnknownKind = "an unknown kind";

Result<NativeProbe> probe_media(const std::string& path);

StreamChoice select_first_streams(const AVFormatContext* input);
NativeVideoFormat read_video_format(const AVFormatContext* input, const AVStream* stream);
NativeAudioFormat read_audio_format(const AVStream* stream);
std::optional<double> read_duration(const AVFormatContext* input);

// The size of the picture a conversion makes: the display size fitted into 4096×2304, never
// enlarged, each side 2 ... 4096 and even.
std::pair<uint32_t, uint32_t> default_output_size(uint32_t width, uint32_t height, uint32_t par_num, uint32_t par_den);

std::string video_codec_name(AVCodecID codec, uint32_t codec_tag);
std::string audio_codec_name(AVCodecID codec, uint32_t codec_tag);

// The sound layout a conversion decodes to: mono stays mono, everything else becomes stereo.
uint32_t pcm_channels(uint32_t source_channels);

}  // namespace durira::media
