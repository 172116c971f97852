/*
 * Turns a video plan and an audio plan into an open MP4 writer with its encoders running and its
 * header written, and derives the rates this needs. open_sink_writer runs try_attempt with one
 * profile after another; an attempt opens the target, then opens an encoder and adds its stream
 * for each plan given, and writes the header last. The order matters: options must be set before
 * an encoder is opened, and its stream copies parameters that are complete only afterwards.
 */
#include "core/media_foundation/encoder_setup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

extern "C" {
#include <libavutil/opt.h>
}

namespace durira::media {

namespace {

constexpr double kUnitsPerSecond = 10'000'000.0;

// Relative distance between a rate's frame length and the measured gap. For a gap of 333667 units,
// 30/1 (333333.3) is off by about 0.001 and 30000/1001 (333666.7) by about 0.000001. A rate with a
// zero part gets infinity, so any standard rate beats it.
double rate_error(FrameRate r, double mean_gap) {
  if (r.num == 0 || r.den == 0) return std::numeric_limits<double>::infinity();
  double frame = kUnitsPerSecond * r.den / r.num;
  return std::abs(frame - mean_gap) / frame;
}

// The speed and quality trade-off of the software encoder.
constexpr const char* kX264Preset = "veryfast";

Result<CodecPtr, int> make_video_encoder(const VideoPlan& plan, EncoderAttempt attempt, bool global_header) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) return fail(AVERROR_ENCODER_NOT_FOUND);
  CodecPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx) return fail(AVERROR(ENOMEM));
  ctx->width = static_cast<int>(plan.width);
  ctx->height = static_cast<int>(plan.height);
  ctx->pix_fmt = kEncoderPixelFormat;
  ctx->time_base = kVideoTimeBase;
  ctx->framerate = AVRational{static_cast<int>(plan.rate_num), static_cast<int>(plan.rate_den)};
  ctx->sample_aspect_ratio = AVRational{static_cast<int>(plan.par_num), static_cast<int>(plan.par_den)};
  ctx->bit_rate = video_bit_rate(plan.width, plan.height, plan.rate_num, plan.rate_den);
  // MP4 keeps the codec's parameter sets in the file header, so the encoder must supply them as
  // extradata. The flag has to be set before avcodec_open2.
  if (global_header) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  ctx->thread_count = 0;  // the encoder's own choice by the processor count, as the ffmpeg CLI leaves it
  av_opt_set(ctx->priv_data, "preset", kX264Preset, 0);
  av_opt_set(ctx->priv_data, "profile", attempt.profile == H264Profile::High ? "high" : "main", 0);
  if (attempt.encoder_parameters) {
    // A fixed key-frame interval (no extra key frames at scene cuts) and no bit-rate ceiling.
    ctx->gop_size = key_frame_interval(plan.rate_num, plan.rate_den);
    ctx->keyint_min = ctx->gop_size;
    av_opt_set(ctx->priv_data, "x264-params", "scenecut=0", 0);
  } else {
    ctx->gop_size = -1;  // the encoder's own interval
  }
  int rc = avcodec_open2(ctx.get(), codec, nullptr);
  if (rc < 0) return fail(rc);
  return ctx;
}

Result<CodecPtr, int> make_audio_encoder(const AudioPlan& plan, bool global_header) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return fail(AVERROR_ENCODER_NOT_FOUND);
  CodecPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx) return fail(AVERROR(ENOMEM));
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx->sample_rate = static_cast<int>(plan.rate);
  av_channel_layout_default(&ctx->ch_layout, static_cast<int>(plan.channels));
  ctx->bit_rate = audio_bit_rate(plan.channels);
  ctx->time_base = AVRational{1, static_cast<int>(plan.rate)};
  if (global_header) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(ctx.get(), codec, nullptr);
  if (rc < 0) return fail(rc);
  return ctx;
}

Result<int, int> add_stream(AVFormatContext* writer, const AVCodecContext* encoder) {
  AVStream* stream = avformat_new_stream(writer, nullptr);
  if (!stream) return fail(AVERROR(ENOMEM));
  int rc = avcodec_parameters_from_context(stream->codecpar, encoder);
  if (rc < 0) return fail(rc);
  // Only a wish: avformat_write_header may choose another time base, so packets must be rescaled
  // to the value the stream has after the header is written.
  stream->time_base = encoder->time_base;
  stream->sample_aspect_ratio = encoder->sample_aspect_ratio;
  return stream->index;
}

// One attempt; the error code of the first step that failed.
Result<SinkSetup, int> try_attempt(const std::string& target, const std::optional<VideoPlan>& video,
                                   const std::optional<AudioPlan>& audio, EncoderAttempt attempt) {
  // Opening the target again empties it, so nothing of a failed attempt is left in front of the
  // next one.
  ASSIGN_OR_RETURN(auto writer, open_mp4_output(target));
  SinkSetup setup;
  setup.writer = std::move(writer);
  bool global_header = setup.writer->oformat->flags & AVFMT_GLOBALHEADER;
  if (video) {
    ASSIGN_OR_RETURN(auto encoder, make_video_encoder(*video, attempt, global_header));
    setup.video_encoder = std::move(encoder);
    ASSIGN_OR_RETURN(auto index, add_stream(setup.writer.get(), setup.video_encoder.get()));
    setup.video_stream = index;
  }
  if (audio) {
    ASSIGN_OR_RETURN(auto encoder, make_audio_encoder(*audio, global_header));
    setup.audio_encoder = std::move(encoder);
    ASSIGN_OR_RETURN(auto index, add_stream(setup.writer.get(), setup.audio_encoder.get()));
    setup.audio_stream = index;
  }
  int rc = avformat_write_header(setup.writer.get(), nullptr);
  if (rc < 0) return fail(rc);
  return setup;
}

}  // namespace

FrameRate measure_frame_rate(std::vector<int64_t> times, uint32_t declared_num, uint32_t declared_den) {
  std::sort(times.begin(), times.end());
  std::vector<int64_t> gaps;
  for (size_t i = 1; i < times.size(); ++i)
    if (times[i] > times[i - 1]) gaps.push_back(times[i] - times[i - 1]);
  FrameRate declared{declared_num, declared_den};
  if (gaps.empty()) return declared;
  std::sort(gaps.begin(), gaps.end());
  double m = static_cast<double>(gaps[gaps.size() / 2]);
  double sum = 0;
  size_t kept = 0;
  for (int64_t g : gaps) {
    // Averages just the gaps near the median, so a dropped picture does not skew the rate: with
    // 333333, 333333, 333334 and 666667 the median is 333334 and the last gap is left out. The
    // median itself always passes, so kept is at least 1.
    if (std::abs(static_cast<double>(g) - m) <= 0.1 * m) {
      sum += static_cast<double>(g);
      ++kept;
    }
  }
  double mean = sum / static_cast<double>(kept);

  FrameRate best = declared;
  double best_error = rate_error(declared, mean);
  for (FrameRate r : STANDARD_FRAME_RATES) {
    double e = rate_error(r, mean);
    if (e < best_error) {
      best = r;
      best_error = e;
    }
  }
  if (best.num && best.den && best_error <= 0.01) return best;

  // Neither the declared nor a standard rate fits within 1 %, so the mean gap itself becomes a
  // reduced fraction: 700000 units share the divisor 100000 with a second and give 100/7. The
  // clamp keeps both parts above zero and makes 1 frame a second the slowest result.
  int64_t frame = std::clamp<int64_t>(std::llround(mean), 1, 10'000'000);
  int64_t g = std::gcd(int64_t{10'000'000}, frame);
  return FrameRate{static_cast<uint32_t>(10'000'000 / g), static_cast<uint32_t>(frame / g)};
}

int64_t video_bit_rate(uint32_t width, uint32_t height, uint32_t rate_num, uint32_t rate_den) {
  double fps = rate_den ? double(rate_num) / double(rate_den) : 0;
  // An unusable rate counts as 30. At that rate 1920 × 1080 gives 12,441,600, while 640 × 360
  // would give 1,382,400 and is raised to the floor of 2,000,000.
  if (!(fps > 0) || !std::isfinite(fps)) fps = 30;
  double bits = double(width) * double(height) * fps * 0.2;
  bits = std::clamp(bits, 2'000'000.0, 50'000'000.0);
  return std::llround(bits);
}

int key_frame_interval(uint32_t rate_num, uint32_t rate_den) {
  double fps = rate_den ? double(rate_num) / double(rate_den) : 0;
  // 30000/1001 gives 30; a zero rate or denominator gives 1.
  return std::max<int>(static_cast<int>(std::llround(fps)), 1);
}

int64_t audio_bit_rate(uint32_t channels) { return channels == 1 ? 128'000 : 192'000; }

Result<SinkSetup, ConvertError> open_sink_writer(const std::string& target, const std::optional<VideoPlan>& video,
                                                 const std::optional<AudioPlan>& audio) {
  int last_error = AVERROR_UNKNOWN;
  size_t attempts = video ? H264_PROFILES.size() : 1;
  for (size_t i = 0; i < attempts; ++i) {
    // A failure at any step, not just the video encoder's, leads to the next profile, and the
    // error reported is the last attempt's. Without video the profile goes unused, so a repeat
    // would change nothing.
    auto setup = try_attempt(target, video, audio, H264_PROFILES[i]);
    if (setup) return std::move(*setup);
    last_error = setup.error();
  }
  return fail(ConvertError{system_error_text("start encoding the copy", last_error), ErrorKind::Encoder});
}

}  // namespace durira::media
