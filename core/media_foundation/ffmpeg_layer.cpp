/*
 * Opens inputs, outputs and decoders through FFmpeg and confines file access to the local path
 * given. open_input passes FFmpeg a list of permitted demuxers and a callback that compares
 * requested URLs with the one being opened; the two share that URL through the context's opaque
 * field, which is cleared before the stream information is read. Opened objects are handed back in
 * owning pointers, and failures as FFmpeg codes that the text functions turn into sentences.
 */
#include "core/media_foundation/ffmpeg_layer.h"

#include <mutex>
#include <set>

extern "C" {
#include <libavutil/error.h>
}

namespace durira::media {

namespace {

// Demuxers that read other files or addresses named inside the file.
const std::set<std::string_view> kReferencingDemuxers = {
    "hls", "dash", "concat", "imf", "image2", "sdp", "rtp", "rtsp", "sap",
};

// Comma-separated, as the format_whitelist option expects, and built once on the first call.
const std::string& allowed_demuxers() {
  static const std::string list = [] {
    std::string out;
    void* it = nullptr;
    while (const AVInputFormat* f = av_demuxer_iterate(&it)) {
      if (kReferencingDemuxers.count(f->name)) continue;
      if (!out.empty()) out += ',';
      out += f->name;
    }
    return out;
  }();
  return list;
}

// The explicit prefix stops a colon in the path from being read as a protocol name: "a:b.mp4"
// becomes "file:a:b.mp4".
std::string file_url(const std::string& path) { return "file:" + path; }

// Opened by every demuxer for every file it reads: only the one URL the input was opened with.
int open_only_named_file(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
  auto* allowed = static_cast<const std::string*>(s->opaque);
  if (!allowed || *allowed != url || (flags & AVIO_FLAG_WRITE)) return AVERROR(EPERM);
  AVDictionary* opts = nullptr;
  // Works on a copy so that the caller's dictionary stays as it was. avio_open2 replaces the copy
  // with the entries it did not use, so it still has to be freed afterwards.
  if (options) av_dict_copy(&opts, *options, 0);
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  int rc = avio_open2(pb, url, flags, &s->interrupt_callback, &opts);
  av_dict_free(&opts);
  return rc;
}

}  // namespace

Status<> load_ffmpeg() {
  static const bool present = [] {
    av_log_set_level(AV_LOG_QUIET);
    // The bits above the lower 16 hold the major version. FFmpeg keeps its structure layouts
    // compatible only within one major version, so the loaded libraries must match the headers
    // compiled against.
    return (avformat_version() >> 16) == LIBAVFORMAT_VERSION_MAJOR &&
           (avcodec_version() >> 16) == LIBAVCODEC_VERSION_MAJOR &&
           avcodec_find_encoder_by_name("libx264") != nullptr && avcodec_find_encoder(AV_CODEC_ID_AAC) != nullptr;
  }();
  if (!present) return fail(std::string(kMissingFeaturesText));
  return ok();
}

std::string error_message(int averror) {
  char buf[AV_ERROR_MAX_STRING_SIZE * 2] = {};
  if (av_strerror(averror, buf, sizeof buf) < 0) return "";
  std::string text(buf);
  while (!text.empty() && (text.back() == '.' || text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '\t'))
    text.pop_back();
  return text;
}

std::string system_error_text(std::string_view verb, int averror) {
  return system_error_text(verb) + " (" + error_message(averror) + ")";
}

std::string system_error_text(std::string_view verb) {
  return std::string(kSystemName) + " could not " + std::string(verb);
}

void FormatOutputDeleter::operator()(AVFormatContext* c) const {
  // Freeing the context does not close its file, so this comes first; it also writes out buffered
  // bytes. pb is null when opening the target failed.
  if (c->pb) avio_closep(&c->pb);
  avformat_free_context(c);
}

FramePtr make_frame() { return FramePtr(av_frame_alloc()); }
PacketPtr make_packet() { return PacketPtr(av_packet_alloc()); }

Result<InputPtr, int> open_input(const std::string& path) {
  const std::string url = file_url(path);
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) return fail(AVERROR(ENOMEM));
  // Points at a local string, so it must be cleared before this function returns. The callback has
  // to be in place before avformat_open_input, which opens the file through it.
  raw->opaque = const_cast<std::string*>(&url);
  raw->io_open = open_only_named_file;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  av_dict_set(&opts, "format_whitelist", allowed_demuxers().c_str(), 0);
  int rc = avformat_open_input(&raw, url.c_str(), nullptr, &opts);
  av_dict_free(&opts);
  if (rc < 0) return fail(rc);  // avformat_open_input has freed the context
  InputPtr input(raw);
  // From here on no demuxer may open another file, not even the named one again.
  input->opaque = nullptr;
  rc = avformat_find_stream_info(input.get(), nullptr);
  if (rc < 0) return fail(rc);
  return input;
}

Result<OutputPtr, int> open_mp4_output(const std::string& path) {
  AVFormatContext* raw = nullptr;
  // The format is chosen by name, so the extension of the path has no influence.
  int rc = avformat_alloc_output_context2(&raw, nullptr, "mp4", nullptr);
  if (rc < 0 || !raw) return fail(rc < 0 ? rc : AVERROR(ENOMEM));
  OutputPtr out(raw);
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  rc = avio_open2(&out->pb, file_url(path).c_str(), AVIO_FLAG_WRITE, nullptr, &opts);
  av_dict_free(&opts);
  if (rc < 0) return fail(rc);
  return out;
}

Result<CodecPtr, int> open_decoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return fail(AVERROR_DECODER_NOT_FOUND);
  CodecPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx) return fail(AVERROR(ENOMEM));
  int rc = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
  if (rc < 0) return fail(rc);
  // Tells the decoder the unit of the packet timestamps it will be given.
  ctx->pkt_timebase = stream->time_base;
  ctx->thread_count = 0;  // as many as the processor has
  rc = avcodec_open2(ctx.get(), codec, nullptr);
  if (rc < 0) return fail(rc);
  return ctx;
}

}  // namespace durira::media
