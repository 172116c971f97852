/*
 * Converts a media file by decoding the chosen video and sound streams and encoding them again
 * into a new file. A Conversion first reads ahead into a short list to learn when each track
 * starts and how fast pictures follow each other; only then can it open the writer. The held
 * samples and all later ones then take the same path through write_pending to the encoders. Times
 * travel in 100-nanosecond units and are shifted by offset_, so the copy starts at zero. Sound
 * also passes a resampler and a sample buffer, which finish empties before it flushes the encoders
 * and writes the trailer.
 */
#include "core/media_foundation/convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

#include "core/media_foundation/encoder_setup.h"
#include "core/media_foundation/probe.h"

namespace durira::media {

namespace {

constexpr AVRational kUnits = {1, 10'000'000};  // 100-nanosecond units
// Limits the read-ahead, so a track that is slow to start cannot make it hold decoded pictures
// without end.
constexpr size_t kMostHeld = 32;
// Six picture times give five gaps to measure the frame rate from.
constexpr size_t kPicturesToMeasure = 6;

ConvertError source_error(std::string text) { return {std::move(text), ErrorKind::Source}; }
ConvertError encoder_error(std::string text) { return {std::move(text), ErrorKind::Encoder}; }
// A stop has the same kind as an encoder failure, so only its text tells the two apart.
ConvertError stopped() { return encoder_error(std::string(kStoppedText)); }
ConvertError no_pictures() { return source_error(std::string(kSystemName) + " decoded no pictures from this video"); }

// first_time is on the source's clock, while end_time is on the copy's, after offset_ is taken
// off. written counts the decoded frames accepted, not the packets produced.
struct StreamTrack {
  std::optional<int64_t> first_time;
  int64_t end_time = 0;
  uint64_t written = 0;
  int source_stream = 0;
  bool at_end = false;
  bool is_video = false;
};

// The time is still on the source's clock, because the offset is unknown while samples are being
// held.
struct PendingSample {
  size_t track = 0;
  int64_t time = 0;
  FramePtr sample;
};

// One reading step gave no sample. This does not mean the end of the file: the caller goes on
// until each track has at_end set.
struct Nothing {};
using ReadOutcome = std::variant<Nothing, PendingSample, ConvertError>;

// A vertical [1 2 1] blend of each row with its neighbours: removes the combing of interlaced
// pictures that are encoded as progressive ones.
void blend_fields(uint8_t* plane, int linesize, int width_bytes, int rows, std::vector<uint8_t>& above) {
  // With fewer than three rows there is no row with two neighbours. In larger planes the first and
  // last rows stay unchanged for the same reason.
  if (rows < 3) return;
  // Rows are overwritten in place, so this buffer keeps the original values of the row above.
  // Reading them from the plane would blend an already blended row and smear the picture
  // downwards.
  above.assign(plane, plane + width_bytes);
  for (int y = 1; y < rows - 1; ++y) {
    uint8_t* row = plane + y * linesize;
    const uint8_t* below = row + linesize;
    for (int x = 0; x < width_bytes; ++x) {
      uint8_t current = row[x];
      // The added 2 rounds to nearest: 10, 20 and 40 give (10 + 40 + 40 + 2) >> 2 = 23. The
      // largest sum, 1022, still gives 255, so the result fits a byte.
      row[x] = static_cast<uint8_t>((above[x] + 2 * current + below[x] + 2) >> 2);
      above[x] = current;
    }
  }
}

// Does one conversion and is then used up, as its tracks, times and writer are not reset. tracks_
// and decoders_ share their indexes, and video, when present, is at index 0 because it is planned
// first. The gate and the progress callback are held by reference and must outlive the object.
class Conversion {
 public:
  Conversion(std::string target, std::optional<PictureSize> size, PauseGate& gate, const ConvertProgress& progress)
      : target_(std::move(target)), size_(size), gate_(gate), progress_(progress) {}

  ~Conversion() {
    // The sample buffer is a raw pointer, so it is freed by hand on every way out of a conversion,
    // including errors.
    if (fifo_) av_audio_fifo_free(fifo_);
  }

  Result<Converted, ConvertError> run(const std::string& source);

 private:
  Status<ConvertError> open(const std::string& source);
  Status<ConvertError> plan_video(int stream);
  Status<ConvertError> plan_audio(int stream, bool has_video);
  ReadOutcome read_next_sample();
  ReadOutcome take_frame(size_t track_index, FramePtr frame);
  Status<ConvertError> write_pending(PendingSample item);
  Status<ConvertError> write_picture(StreamTrack& track, int64_t t, const AVFrame* frame);
  Status<ConvertError> write_sound(StreamTrack& track, int64_t t, const AVFrame* frame);
  Status<ConvertError> encode(AVCodecContext* encoder, int stream, const AVFrame* frame);
  Status<ConvertError> drain_sound(bool final);
  Status<ConvertError> finish();
  void report_progress();
  int64_t largest_end() const;

  std::string target_;
  std::optional<PictureSize> size_;
  PauseGate& gate_;
  const ConvertProgress& progress_;

  InputPtr input_;
  std::optional<double> duration_;
  PacketPtr packet_ = make_packet();
  bool input_ended_ = false;

  std::vector<StreamTrack> tracks_;
  std::vector<CodecPtr> decoders_;  // one per track

  std::optional<VideoPlan> video_plan_;
  uint32_t native_rate_num_ = 30, native_rate_den_ = 1;
  int first_width_ = 0, first_height_ = 0;
  // Source time of the latest picture in 100-nanosecond units, used to guess the time of a picture
  // that has none. The next field is the latest time sent to the encoder, in kVideoTimeBase units.
  int64_t last_video_time_ = AV_NOPTS_VALUE;
  int64_t last_video_pts_ = AV_NOPTS_VALUE;
  SwsPtr sws_;
  // The input format and size sws_ was built for; a difference makes write_picture build a new
  // scaler.
  int sws_format_ = -1, sws_width_ = 0, sws_height_ = 0;
  std::vector<uint8_t> blend_row_;

  std::optional<AudioPlan> audio_plan_;
  int first_channels_ = 0, first_rate_ = 0;
  SwrPtr swr_;
  int swr_format_ = -1;
  AVAudioFifo* fifo_ = nullptr;
  std::optional<int64_t> sound_pts_;  // next sound sample position of the copy, in samples

  int64_t offset_ = 0;
  SinkSetup sink_;
  PacketPtr out_packet_ = make_packet();
  std::optional<int> last_percent_;
};

Status<ConvertError> Conversion::open(const std::string& source) {
  // The FFmpeg libraries are loaded here, so this has to succeed before any other FFmpeg call.
  if (auto loaded = load_ffmpeg(); !loaded) return fail(source_error(loaded.error()));
  auto input = open_input(source);
  if (!input) return fail(source_error(system_error_text("open this file", input.error())));
  input_ = std::move(*input);
  duration_ = read_duration(input_.get());
  StreamChoice choice = select_first_streams(input_.get());
  // Only the chosen streams are read.
  for (unsigned i = 0; i < input_->nb_streams; ++i) input_->streams[i]->discard = AVDISCARD_ALL;
  // Video is planned before sound: the rest of the class relies on tracks_[0] being the video and
  // tracks_.back() the sound.
  if (choice.video) {
    if (auto planned = plan_video(*choice.video); !planned) return planned;
  }
  if (choice.audio) {
    if (auto planned = plan_audio(*choice.audio, video_plan_.has_value()); !planned) return planned;
  }
  if (!video_plan_ && !audio_plan_)
    return fail(source_error(std::string(kSystemName) + " finds no video and no sound it can decode in this file"));
  return Unit{};
}

Status<ConvertError> Conversion::plan_video(int stream_index) {
  AVStream* stream = input_->streams[stream_index];
  NativeVideoFormat f = read_video_format(input_.get(), stream);
  auto decoder = open_decoder(stream);
  if (!decoder) return fail(source_error(system_error_text("decode this video", decoder.error())));
  VideoPlan plan;
  plan.source_stream = stream_index;
  if (f.width && f.height) {
    // Pictures are scaled to the target size and encoded with square pixels.
    auto [u, v] = size_ ? default_output_size(size_->width, size_->height, 1, 1)
                        : default_output_size(f.width, f.height, f.par_num, f.par_den);
    plan.width = u;
    plan.height = v;
  } else {
    // No size before decoding: the pictures keep their own size and aspect.
    plan.par_num = f.par_num;
    plan.par_den = f.par_den;
  }
  // Without a stated rate the members keep their default of 30/1.
  if (f.rate) {
    native_rate_num_ = f.rate->num;
    native_rate_den_ = f.rate->den;
  }
  plan.rate_num = native_rate_num_;
  plan.rate_den = native_rate_den_;
  // Undoes the discard that open() set on every stream; without it av_read_frame would deliver no
  // packets for this one.
  stream->discard = AVDISCARD_DEFAULT;
  video_plan_ = plan;
  StreamTrack track;
  track.source_stream = stream_index;
  track.is_video = true;
  tracks_.push_back(track);
  decoders_.push_back(std::move(*decoder));
  return Unit{};
}

Status<ConvertError> Conversion::plan_audio(int stream_index, bool has_video) {
  AVStream* stream = input_->streams[stream_index];
  NativeAudioFormat f = read_audio_format(stream);
  auto decoder = open_decoder(stream);
  if (!decoder) {
    // No track, decoder or plan is added in this case and the stream stays discarded, so later
    // steps see a file with video only.
    if (has_video) return Unit{};  // the copy is made without sound
    return fail(source_error(system_error_text("decode this sound", decoder.error())));
  }
  AudioPlan plan;
  plan.source_stream = stream_index;
  plan.channels = pcm_channels(f.channels);
  plan.rate = 48000;
  stream->discard = AVDISCARD_DEFAULT;
  audio_plan_ = plan;
  StreamTrack track;
  track.source_stream = stream_index;
  tracks_.push_back(track);
  decoders_.push_back(std::move(*decoder));
  // 4096 samples is only the starting size, since the buffer grows when more is written. It holds
  // sound already converted to the copy's rate and channels.
  fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, static_cast<int>(plan.channels), 4096);
  if (!fifo_) return fail(source_error(system_error_text("decode this sound")));
  return Unit{};
}

// Does one small step and returns at most one sample. Decoders are emptied before a new packet is
// read, so they have room to accept it. After the input ends, further calls collect what the
// decoders still hold.
ReadOutcome Conversion::read_next_sample() {
  // Pictures or sound a decoder already holds come first.
  for (size_t i = 0; i < tracks_.size(); ++i) {
    if (tracks_[i].at_end) continue;
    FramePtr frame = make_frame();
    int rc = avcodec_receive_frame(decoders_[i].get(), frame.get());
    if (rc == 0) return take_frame(i, std::move(frame));
    // A decoder says this only after it was sent the null packet below and has given out its last
    // frame.
    if (rc == AVERROR_EOF) {
      tracks_[i].at_end = true;
    } else if (rc != AVERROR(EAGAIN)) {
      return source_error(system_error_text("read this file to its end", rc));
    }
  }
  if (input_ended_) return Nothing{};
  int rc = av_read_frame(input_.get(), packet_.get());
  if (rc == AVERROR_EOF) {
    input_ended_ = true;
    // The null packet makes a decoder release the frames it keeps back, such as pictures waiting
    // to be put in display order. Without it the end of the copy would be missing.
    for (auto& decoder : decoders_) avcodec_send_packet(decoder.get(), nullptr);
    return Nothing{};
  }
  if (rc < 0) return source_error(system_error_text("read this file to its end", rc));
  for (size_t i = 0; i < tracks_.size(); ++i) {
    if (tracks_[i].source_stream != packet_->stream_index || tracks_[i].at_end) continue;
    // A damaged packet is skipped, as players do; the decoder goes on with the next one.
    int sent = avcodec_send_packet(decoders_[i].get(), packet_.get());
    if (sent == AVERROR(ENOMEM)) {
      av_packet_unref(packet_.get());
      return source_error(system_error_text("read this file to its end", sent));
    }
  }
  // The same packet object is used for each read, so its data must be released on every path, even
  // when no track wanted it.
  av_packet_unref(packet_.get());
  return Nothing{};
}

ReadOutcome Conversion::take_frame(size_t track_index, FramePtr frame) {
  StreamTrack& track = tracks_[track_index];
  const AVStream* stream = input_->streams[track.source_stream];
  if (track.is_video) {
    // Zero means that no picture was seen yet. The first one fixes the size for the whole
    // conversion, and a later change ends it with an error. Sound is treated alike below for
    // channels and rate, while a changed sample format is allowed, as write_sound can rebuild its
    // resampler.
    if (!first_width_) {
      first_width_ = frame->width;
      first_height_ = frame->height;
    } else if (frame->width != first_width_ || frame->height != first_height_) {
      return source_error(std::string(kChangesPartWayText));
    }
  } else {
    if (!first_rate_) {
      first_channels_ = frame->ch_layout.nb_channels;
      first_rate_ = frame->sample_rate;
    } else if (frame->ch_layout.nb_channels != first_channels_ || frame->sample_rate != first_rate_) {
      return source_error(std::string(kChangesPartWayText));
    }
  }
  int64_t time;
  // A picture without a time is placed one frame after the previous one: at 30/1 that adds
  // 10,000,000 / 30 = 333,333 units. Anything else without a time falls back to the track's start,
  // or to 0 when there is none yet.
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
    time = av_rescale_q(frame->best_effort_timestamp, stream->time_base, kUnits);
  } else if (track.is_video && last_video_time_ != AV_NOPTS_VALUE) {
    time = last_video_time_ + 10'000'000LL * native_rate_den_ / native_rate_num_;
  } else {
    time = track.first_time.value_or(0);
  }
  if (track.is_video) last_video_time_ = time;
  if (!track.first_time) track.first_time = time;
  return PendingSample{track_index, time, std::move(frame)};
}

Status<ConvertError> Conversion::write_pending(PendingSample item) {
  StreamTrack& track = tracks_[item.track];
  // With an offset of 800,000, a picture at 1,000,000 lands at 200,000 in the copy.
  int64_t t = item.time - offset_;
  if (t < 0) return Unit{};  // pictures or sound from before the copy's start
  return track.is_video ? write_picture(track, t, item.sample.get()) : write_sound(track, t, item.sample.get());
}

Status<ConvertError> Conversion::write_picture(StreamTrack& track, int64_t t, const AVFrame* frame) {
  const VideoPlan& plan = *video_plan_;
  // The encoder may still hold earlier pictures: each one is a frame of its own.
  FramePtr picture = make_frame();
  bool as_is = frame->format == kEncoderPixelFormat && frame->width == static_cast<int>(plan.width) &&
               frame->height == static_cast<int>(plan.height) && !frame->interlaced_frame;
  if (as_is) {
    // This takes a new reference to the decoded data, so nothing is copied and the data stays
    // valid while the encoder holds it.
    if (int rc = av_frame_ref(picture.get(), frame); rc < 0)
      return fail(source_error(system_error_text("decode this video", rc)));
    picture->pict_type = AV_PICTURE_TYPE_NONE;  // the encoder chooses its own key frames
  } else {
    // The scaler is kept between pictures and rebuilt only when its input changes.
    if (!sws_ || sws_format_ != frame->format || sws_width_ != frame->width || sws_height_ != frame->height) {
      sws_.reset(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                static_cast<int>(plan.width), static_cast<int>(plan.height), kEncoderPixelFormat,
                                SWS_BICUBIC, nullptr, nullptr, nullptr));
      if (!sws_) return fail(source_error(system_error_text("decode this video", AVERROR(EINVAL))));
      sws_format_ = frame->format;
      sws_width_ = frame->width;
      sws_height_ = frame->height;
    }
    picture->format = kEncoderPixelFormat;
    picture->width = static_cast<int>(plan.width);
    picture->height = static_cast<int>(plan.height);
    if (int rc = av_frame_get_buffer(picture.get(), 0); rc < 0)
      return fail(source_error(system_error_text("decode this video", rc)));
    sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, picture->data, picture->linesize);
    // Blending works on the scaled picture, whose buffer is new, so the decoder's own frame, which
    // it may still need as a reference, is left alone. Interlaced pictures always come this way
    // because as_is excludes them. The two colour planes are half as wide and half as high.
    if (frame->interlaced_frame) {
      blend_fields(picture->data[0], picture->linesize[0], picture->width, picture->height, blend_row_);
      for (int plane = 1; plane <= 2; ++plane)
        blend_fields(picture->data[plane], picture->linesize[plane], picture->width / 2, picture->height / 2,
                     blend_row_);
    }
  }
  // Pictures keep their times, strictly increasing as the encoder needs them.
  int64_t pts = av_rescale_q(t, kUnits, kVideoTimeBase);
  // Two close times can round to the same tick. If the last was 100 and this one is also 100, it
  // becomes 101; equal or falling times would be refused by the encoder.
  if (last_video_pts_ != AV_NOPTS_VALUE && pts <= last_video_pts_) pts = last_video_pts_ + 1;
  last_video_pts_ = pts;
  picture->pts = pts;
  int64_t duration = 0;
  if (frame->pkt_duration > 0)
    duration = av_rescale_q(frame->pkt_duration, input_->streams[track.source_stream]->time_base, kUnits);
  if (auto encoded = encode(sink_.video_encoder.get(), sink_.video_stream, picture.get()); !encoded) return encoded;
  // A picture of unknown length adds only its start time. The maximum keeps the end from moving
  // backwards.
  track.end_time = std::max(track.end_time, t + std::max<int64_t>(duration, 0));
  track.written += 1;
  return Unit{};
}

Status<ConvertError> Conversion::write_sound(StreamTrack& track, int64_t t, const AVFrame* frame) {
  const AudioPlan& plan = *audio_plan_;
  // The resampler is made from the first sound frame, when the real format is known. It converts
  // to planar float at the plan's rate and channel count.
  if (!swr_ || swr_format_ != frame->format) {
    AVChannelLayout out_layout;
    av_channel_layout_default(&out_layout, static_cast<int>(plan.channels));
    SwrContext* raw = nullptr;
    int rc = swr_alloc_set_opts2(&raw, &out_layout, AV_SAMPLE_FMT_FLTP, static_cast<int>(plan.rate),
                                 const_cast<AVChannelLayout*>(&frame->ch_layout),
                                 static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    if (rc >= 0) rc = swr_init(raw);
    // Ownership is handed over before the error check, so a context that failed to initialise is
    // freed too.
    swr_.reset(raw);
    if (rc < 0) return fail(source_error(system_error_text("decode this sound", rc)));
    swr_format_ = frame->format;
  }
  // Only the first sound frame sets the position: a start of 1,000,000 units, 0.1 s, is sample
  // 4800 at 48000 Hz. From there drain_sound counts samples, so later frame times do not move the
  // sound.
  if (!sound_pts_) sound_pts_ = av_rescale_q(t, kUnits, AVRational{1, static_cast<int>(plan.rate)});
  // This is an upper bound that includes samples the resampler holds back. The number really
  // produced is got, and only that many go into the buffer.
  int room = swr_get_out_samples(swr_.get(), frame->nb_samples);
  if (room > 0) {
    std::vector<uint8_t*> planes(plan.channels);
    FramePtr converted = make_frame();
    converted->format = AV_SAMPLE_FMT_FLTP;
    converted->nb_samples = room;
    av_channel_layout_default(&converted->ch_layout, static_cast<int>(plan.channels));
    if (int rc = av_frame_get_buffer(converted.get(), 0); rc < 0)
      return fail(source_error(system_error_text("decode this sound", rc)));
    int got = swr_convert(swr_.get(), converted->extended_data, room, const_cast<const uint8_t**>(frame->extended_data),
                          frame->nb_samples);
    if (got < 0) return fail(source_error(system_error_text("decode this sound", got)));
    if (got > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted->extended_data), got) < got)
      return fail(source_error(system_error_text("decode this sound", AVERROR(ENOMEM))));
  }
  if (auto drained = drain_sound(false); !drained) return drained;
  // The length is counted at the source's rate: 1536 samples at 48000 Hz add 320,000 units.
  track.end_time =
      std::max(track.end_time, t + av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, kUnits));
  track.written += 1;
  return Unit{};
}

// Sends whole encoder frames from the sound buffer; with `final`, also the last partial one.
Status<ConvertError> Conversion::drain_sound(bool final) {
  AVCodecContext* encoder = sink_.audio_encoder.get();
  // An encoder that reports no frame size accepts any length, and 1024 samples are then used.
  int frame_size = encoder->frame_size > 0 ? encoder->frame_size : 1024;
  // With 2500 samples and a frame size of 1024, two frames are sent and 452 samples wait for more
  // sound. Only the final call sends them as a short frame, because encoders accept one only at
  // the end.
  while (av_audio_fifo_size(fifo_) >= frame_size || (final && av_audio_fifo_size(fifo_) > 0)) {
    int n = std::min(frame_size, av_audio_fifo_size(fifo_));
    FramePtr chunk = make_frame();
    chunk->format = AV_SAMPLE_FMT_FLTP;
    chunk->nb_samples = n;
    chunk->sample_rate = encoder->sample_rate;
    av_channel_layout_copy(&chunk->ch_layout, &encoder->ch_layout);
    if (int rc = av_frame_get_buffer(chunk.get(), 0); rc < 0)
      return fail(encoder_error(system_error_text("encode the copy", rc)));
    av_audio_fifo_read(fifo_, reinterpret_cast<void**>(chunk->extended_data), n);
    // Needs sound_pts_ to be set: write_sound sets it before draining, and finish skips this
    // method if no sound arrived.
    chunk->pts = *sound_pts_;
    *sound_pts_ += n;
    if (auto encoded = encode(encoder, sink_.audio_stream, chunk.get()); !encoded) return encoded;
  }
  return Unit{};
}

Status<ConvertError> Conversion::encode(AVCodecContext* encoder, int stream, const AVFrame* frame) {
  // A null frame starts the flush. An encoder that was already flushed answers with AVERROR_EOF,
  // which is then no failure.
  int rc = avcodec_send_frame(encoder, frame);
  if (rc < 0 && !(frame == nullptr && rc == AVERROR_EOF))
    return fail(encoder_error(system_error_text("encode the copy", rc)));
  AVStream* out = sink_.writer->streams[stream];
  // One frame in may give no packet or several, so packets are taken until the encoder wants more
  // input or, after a flush, has ended.
  while ((rc = avcodec_receive_packet(encoder, out_packet_.get())) == 0) {
    // A picture without a length of its own lasts one frame at the measured rate; this sets the
    // length of the last one.
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO && out_packet_->duration <= 0)
      out_packet_->duration = av_rescale_q(1, av_inv_q(encoder->framerate), encoder->time_base);
    // The container may use a different time unit from the encoder's, so times are converted just
    // before writing.
    av_packet_rescale_ts(out_packet_.get(), encoder->time_base, out->time_base);
    out_packet_->stream_index = stream;
    // The writer takes over the packet's data and leaves the packet blank, so out_packet_ can be
    // used again at once.
    rc = av_interleaved_write_frame(sink_.writer.get(), out_packet_.get());
    if (rc < 0) return fail(encoder_error(system_error_text("encode the copy", rc)));
  }
  if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return fail(encoder_error(system_error_text("encode the copy", rc)));
  return Unit{};
}

Status<ConvertError> Conversion::finish() {
  // The order here follows the path of the sound: resampler, buffer, encoder, trailer. Each stage
  // may still pass samples to the next, so flushing one too early would lose the end.
  if (audio_plan_ && swr_) {
    // What the resampler still holds.
    int room = swr_get_out_samples(swr_.get(), 0);
    if (room > 0) {
      FramePtr rest = make_frame();
      rest->format = AV_SAMPLE_FMT_FLTP;
      rest->nb_samples = room;
      av_channel_layout_default(&rest->ch_layout, static_cast<int>(audio_plan_->channels));
      // If no frame can be allocated here, the short rest is dropped and the copy is still
      // finished.
      if (av_frame_get_buffer(rest.get(), 0) >= 0) {
        int got = swr_convert(swr_.get(), rest->extended_data, room, nullptr, 0);
        if (got > 0) av_audio_fifo_write(fifo_, reinterpret_cast<void**>(rest->extended_data), got);
      }
    }
  }
  if (audio_plan_ && sound_pts_) {
    if (auto drained = drain_sound(true); !drained) return drained;
  }
  if (sink_.video_encoder) {
    if (auto flushed = encode(sink_.video_encoder.get(), sink_.video_stream, nullptr); !flushed) return flushed;
  }
  if (sink_.audio_encoder) {
    if (auto flushed = encode(sink_.audio_encoder.get(), sink_.audio_stream, nullptr); !flushed) return flushed;
  }
  int rc = av_write_trailer(sink_.writer.get());
  // Closing is checked as well, because the last buffered bytes may be written only then and a
  // full disk would show up here.
  if (rc >= 0) rc = avio_closep(&sink_.writer->pb);
  if (rc < 0) return fail(encoder_error(system_error_text("finish the copy", rc)));
  return Unit{};
}

int64_t Conversion::largest_end() const {
  int64_t end = 0;
  for (const auto& track : tracks_) end = std::max(end, track.end_time);
  return end;
}

void Conversion::report_progress() {
  // With no known duration there is no fraction to give, and the only report is the final 1.0 from
  // run.
  if (!duration_) return;
  // Clamped because a stated duration may be shorter than the real content.
  double fraction = std::clamp(double(largest_end()) / (*duration_ * 10'000'000.0), 0.0, 1.0);
  int percent = static_cast<int>(std::floor(100 * fraction));
  // Reports at most once for each new whole percent: 2.5 s of a 10 s file is 25, and nothing more
  // is sent until 26. The callback gets the exact fraction, not the rounded one.
  if (last_percent_ == percent) return;
  last_percent_ = percent;
  progress_(fraction);
}

Result<Converted, ConvertError> Conversion::run(const std::string& source) {
  if (auto opened = open(source); !opened) return fail(opened.error());

  std::vector<PendingSample> held;
  auto video_samples_held = [&] {
    return std::count_if(held.begin(), held.end(), [&](const PendingSample& p) { return tracks_[p.track].is_video; });
  };
  auto all_ended = [&] {
    return std::all_of(tracks_.begin(), tracks_.end(), [](const StreamTrack& t) { return t.at_end; });
  };
  // Reads ahead until each track has started or ended and enough pictures are held. It also stops
  // at kMostHeld samples or when all tracks have ended, so a short file simply goes on with what
  // it has.
  while (held.size() < kMostHeld && !all_ended()) {
    bool every_started =
        std::all_of(tracks_.begin(), tracks_.end(), [](const StreamTrack& t) { return t.first_time || t.at_end; });
    bool enough_pictures =
        !video_plan_ || tracks_[0].at_end || static_cast<size_t>(video_samples_held()) >= kPicturesToMeasure;
    if (every_started && enough_pictures) break;
    // The gate is asked before each step, so a pause or stop takes effect between samples. A false
    // answer means stop.
    if (!gate_.wait()) return fail(stopped());
    ReadOutcome outcome = read_next_sample();
    if (auto* error = std::get_if<ConvertError>(&outcome)) return fail(std::move(*error));
    if (auto* item = std::get_if<PendingSample>(&outcome)) held.push_back(std::move(*item));
  }

  // The earliest track start becomes zero, which keeps the distance between sound and pictures. If
  // no track has started, INT64_MAX is still there and is replaced by 0.
  offset_ = INT64_MAX;
  for (const auto& track : tracks_)
    if (track.first_time) offset_ = std::min(offset_, *track.first_time);
  if (offset_ == INT64_MAX) offset_ = 0;

  if (video_plan_) {
    VideoPlan& plan = *video_plan_;
    if (!first_width_ && tracks_[0].at_end) return fail(no_pictures());
    if (!plan.width || !plan.height) {
      // The stream gave no size before decoding: the pictures keep the size they come in.
      plan.width = static_cast<uint32_t>(first_width_);
      plan.height = static_cast<uint32_t>(first_height_);
    }
    // The colour planes have half the width and height, so odd sizes cannot be encoded.
    if (!plan.width || !plan.height || plan.width % 2 || plan.height % 2)
      return fail(source_error(std::string(kSystemName) + " decodes this video at " + std::to_string(plan.width) +
                               "\u00D7" + std::to_string(plan.height) + ", which cannot be encoded"));
    std::vector<int64_t> times;
    for (const auto& p : held)
      if (tracks_[p.track].is_video) times.push_back(p.time);
    // The rate comes from the held picture times, with the stream's own rate passed along, and
    // must be settled before the encoder opens.
    FrameRate rate = measure_frame_rate(times, plan.rate_num, plan.rate_den);
    plan.rate_num = rate.num;
    plan.rate_den = rate.den;
  }

  // Opened only now because the encoders need the final size and rate. This also means that errors
  // found while reading ahead come before open_sink_writer is called.
  ASSIGN_OR_RETURN(auto sink, open_sink_writer(target_, video_plan_, audio_plan_));
  sink_ = std::move(sink);

  // Held samples go out in the order they were read, before any new one, so picture times keep
  // rising.
  for (auto& item : held) {
    if (auto written = write_pending(std::move(item)); !written) return fail(std::move(written.error()));
  }
  held.clear();
  report_progress();

  while (!all_ended()) {
    if (!gate_.wait()) return fail(stopped());
    ReadOutcome outcome = read_next_sample();
    if (auto* error = std::get_if<ConvertError>(&outcome)) return fail(std::move(*error));
    if (auto* item = std::get_if<PendingSample>(&outcome)) {
      if (auto written = write_pending(std::move(*item)); !written) return fail(std::move(written.error()));
      report_progress();
    }
  }
  // The earlier check covers only video that ended during the read-ahead; this one catches a video
  // track that ended later without a picture being written.
  if (video_plan_ && tracks_[0].written == 0) return fail(no_pictures());
  if (auto finished = finish(); !finished) return fail(std::move(finished.error()));

  // Sent only after finish succeeded, so 1.0 means a complete file. It can repeat a 1.0 that
  // report_progress already gave.
  progress_(1.0);
  Converted result;
  if (video_plan_) {
    result.width = video_plan_->width;
    result.height = video_plan_->height;
    result.videoFrames = tracks_[0].written;
  }
  // The longest track decides the duration, while audioSeconds below is the end of the sound track
  // alone.
  result.durationSeconds = double(largest_end()) / 10'000'000.0;
  if (audio_plan_) result.audioSeconds = double(tracks_.back().end_time) / 10'000'000.0;
  result.hardware = false;
  return result;
}

}  // namespace

Result<Converted, ConvertError> convert_media(const std::string& source, const std::string& target,
                                              std::optional<PictureSize> size, PauseGate& gate,
                                              const ConvertProgress& progress) {
  // The object lives only for this call, so its references to gate and progress stay valid and its
  // decoders and buffers are released on return.
  Conversion conversion(target, size, gate, progress);
  return conversion.run(source);
}

}  // namespace durira::media
