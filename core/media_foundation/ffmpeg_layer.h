// The thin layer between the media engine and FFmpeg: the one-time check of what the engine
// needs, opening only the named local file, owners for FFmpeg's objects, and the wording of
// FFmpeg's failures as sentences for the user.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/base/result.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace durira::media {

// What user texts call the media engine underneath Durira.
inline constexpr std::string_view kSystemName = "the system";

enum class ErrorKind {
  Source,   // the file, its decoding or the reader failed
  Encoder,  // the encoder or the writer of the copy failed
};

struct ConvertError {
  std::string text;
  ErrorKind kind = ErrorKind::Source;
};

inline constexpr std::string_view kMissingFeaturesText =
    "FFmpeg's media features are not installed on this computer: install FFmpeg's libraries with "
    "libx264 to bring in files like this one";

// Checks once per process that the libraries and the two encoders are present; later callers get
// the same outcome.
Status<> load_ffmpeg();

// FFmpeg's description of an error code with trailing white space and full stops removed; empty
// when FFmpeg has none.
std::string error_message(int averror);
// "the system could not {verb} ({message})".
std::string system_error_text(std::string_view verb, int averror);
// "the system could not {verb}", without a message.
std::string system_error_text(std::string_view verb);

struct FormatInputDeleter {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct FormatOutputDeleter {
  void operator()(AVFormatContext* c) const;
};
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrDeleter {
  void operator()(SwrContext* c) const { swr_free(&c); }
};
using InputPtr = std::unique_ptr<AVFormatContext, FormatInputDeleter>;
using OutputPtr = std::unique_ptr<AVFormatContext, FormatOutputDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

FramePtr make_frame();
PacketPtr make_packet();

// Opens exactly the local file at `path` and reads its stream information. Only the "file"
// protocol is allowed, demuxers that follow references to other files or addresses (playlists,
// concatenation lists, image sequences, session descriptions) are left out, and any further file a
// demuxer tries to open is refused. Fails with the FFmpeg error code.
Result<InputPtr, int> open_input(const std::string& path);

// An MP4 file at `path` open for writing through the "file" protocol alone.
Result<OutputPtr, int> open_mp4_output(const std::string& path);

// A decoder opened for the stream's parameters, or the error code.
Result<CodecPtr, int> open_decoder(const AVStream* stream);

}  // namespace durira::media
