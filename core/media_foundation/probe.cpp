/*
 * Opens a media file through FFmpeg, picks at most one picture stream and one sound stream, and
 * turns their raw parameters into the plain values of a NativeProbe. probe_media drives the steps
 * in order: load the libraries, open, select, read the formats, then derive output size, codec
 * names and decodability. The readers turn absent or nonsensical numbers into zero, a default or
 * an empty optional, and the sizing and naming functions accept those. So the probe fails when
 * loading or opening fails or neither stream is found, while a stream that cannot be decoded is
 * merely marked so.
 */
#include "core/media_foundation/probe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

namespace durira::media {

namespace {

constexpr std::string_view kCannotOpen = " cannot open this file as video or sound (";
constexpr std::string_view kNoStreams = " finds no video and no sound in this file";

// The lowest byte holds the first letter: 0x34363248 gives "H264".
std::string fourcc_text(uint32_t tag) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += static_cast<char>((tag >> (8 * i)) & 0xFF);
  return text;
}

bool printable(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c <= 0x7E; });
}

std::string lower(std::string text) {
  // std::tolower is undefined for negative values, so bytes above 0x7F must pass through unsigned
  // char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  // Blank text has to leave here, because substr would throw when started at npos.
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

int64_t round_half_away(double v) { return static_cast<int64_t>(std::llround(v)); }

}  // namespace

std::pair<uint32_t, uint32_t> default_output_size(uint32_t width, uint32_t height, uint32_t par_num, uint32_t par_den) {
  // A zero in either half of the pixel shape counts as square pixels. Otherwise the width is
  // stretched to its display size: 1440 at 4:3 becomes 1920.
  double e = (par_num && par_den) ? double(width) * par_num / par_den : double(width);
  double h = height;
  // A zero side divides to infinity, which the cap at 1.0 below brings back to an ordinary factor.
  // For 5000x1000 the factors are 0.8192 and 2.304; the smaller one wins, and the height becomes
  // 819.2.
  double by_width = 4096.0 / e, by_height = 2304.0 / h;
  double f = std::isnan(by_width) ? by_height : std::isnan(by_height) ? by_width : std::min(by_width, by_height);
  f = std::min(f, 1.0);
  auto side = [&](double v) {
    int64_t r = round_half_away(v * f);
    // Clamping comes before the lowest bit is cleared. Both limits are even, so clearing cannot
    // leave the range: 819 becomes 818, and a 0 is first lifted to 2.
    r = std::clamp<int64_t>(r, 2, 4096);
    return static_cast<uint32_t>(r & ~int64_t{1});
  };
  return {side(e), side(h)};
}

std::string video_codec_name(AVCodecID codec, uint32_t codec_tag) {
  static const std::map<AVCodecID, std::string_view> names = {
      {AV_CODEC_ID_MJPEG, "MJPEG"},
      {AV_CODEC_ID_MPEG1VIDEO, "MPEG-1"},
      {AV_CODEC_ID_MPEG2VIDEO, "MPEG-2"},
      {AV_CODEC_ID_WMV1, "Windows Media Video 7"},
      {AV_CODEC_ID_WMV2, "Windows Media Video 8"},
      {AV_CODEC_ID_WMV3, "Windows Media Video 9"},
      {AV_CODEC_ID_VC1, "VC-1"},
      {AV_CODEC_ID_MSS1, "Windows Media Screen"},
      {AV_CODEC_ID_MSS2, "Windows Media Screen"},
      {AV_CODEC_ID_MPEG4, "MPEG-4 Part 2"},
      {AV_CODEC_ID_MSMPEG4V3, "Microsoft MPEG-4 version 3"},
      {AV_CODEC_ID_MSMPEG4V2, "Microsoft MPEG-4 version 2"},
      {AV_CODEC_ID_H263, "H.263"},
      {AV_CODEC_ID_H264, "H.264"},
      {AV_CODEC_ID_HEVC, "HEVC (H.265)"},
      {AV_CODEC_ID_VP8, "VP8"},
      {AV_CODEC_ID_VP9, "VP9"},
      {AV_CODEC_ID_AV1, "AV1"},
      {AV_CODEC_ID_DVVIDEO, "DV"},
      {AV_CODEC_ID_PRORES, "ProRes"},
      {AV_CODEC_ID_FLV1, "Sorenson Spark"},
      {AV_CODEC_ID_CINEPAK, "Cinepak"},
  };
  std::string tag = fourcc_text(codec_tag);
  if (codec == AV_CODEC_ID_MPEG4) {
    // Files spell these tags in either case, so "XVID" and "xvid" must compare equal. This check
    // precedes the table, which would give the plain MPEG-4 name.
    std::string key = lower(tag);
    if (key == "divx" || key == "dx50" || key == "xvid") return "MPEG-4 Part 2 (DivX or Xvid)";
  }
  if (auto it = names.find(codec); it != names.end()) return std::string(it->second);
  // A codec outside the table is named by its own tag when that is readable: "ABC " becomes "ABC".
  if (codec_tag && printable(tag)) return trimmed(tag);
  return std::string(kUnknownKind);
}

std::string audio_codec_name(AVCodecID codec, uint32_t codec_tag) {
  static const std::map<AVCodecID, std::string_view> names = {
      {AV_CODEC_ID_PCM_ALAW, "G.711"},
      {AV_CODEC_ID_PCM_MULAW, "G.711"},
      {AV_CODEC_ID_MP2, "MPEG audio (MP2)"},
      {AV_CODEC_ID_MP3, "MP3"},
      {AV_CODEC_ID_AAC, "AAC"},
      {AV_CODEC_ID_AAC_LATM, "AAC"},
      {AV_CODEC_ID_AC3, "Dolby AC-3"},
      {AV_CODEC_ID_EAC3, "Dolby Digital Plus (E-AC-3)"},
      {AV_CODEC_ID_WMAV1, "Windows Media Audio"},
      {AV_CODEC_ID_WMAV2, "Windows Media Audio"},
      {AV_CODEC_ID_WMAPRO, "Windows Media Audio Pro"},
      {AV_CODEC_ID_WMALOSSLESS, "Windows Media Audio Lossless"},
      {AV_CODEC_ID_WMAVOICE, "Windows Media Audio Voice"},
      {AV_CODEC_ID_ALAC, "ALAC"},
      {AV_CODEC_ID_FLAC, "FLAC"},
      {AV_CODEC_ID_OPUS, "Opus"},
      {AV_CODEC_ID_VORBIS, "Vorbis"},
      {AV_CODEC_ID_AMR_NB, "AMR"},
      {AV_CODEC_ID_AMR_WB, "AMR-WB"},
      {AV_CODEC_ID_DTS, "DTS"},
  };
  // The table must come first: both G.711 codecs lie inside the PCM range tested next and would
  // otherwise be called PCM.
  if (auto it = names.find(codec); it != names.end()) return std::string(it->second);
  // These two ranges rely on the order of FFmpeg's codec ids, where the PCM kinds are followed by
  // the ADPCM kinds and then by AMR.
  if (codec >= AV_CODEC_ID_FIRST_AUDIO && codec < AV_CODEC_ID_ADPCM_IMA_QT) return "PCM";
  if (codec >= AV_CODEC_ID_ADPCM_IMA_QT && codec < AV_CODEC_ID_AMR_NB) return "ADPCM";
  // Values below 0x10000 are numeric format tags as in WAV and AVI, so 255 reads "audio format
  // 0x00FF". A tag made of four letters is larger and falls through.
  if (codec_tag && codec_tag < 0x10000) {
    char text[32];
    std::snprintf(text, sizeof text, "audio format 0x%04X", codec_tag);
    return text;
  }
  return std::string(kUnknownKind);
}

// A count of 0, which read_audio_format gives for an unknown layout, also becomes stereo.
uint32_t pcm_channels(uint32_t source_channels) { return source_channels == 1 ? 1 : 2; }

StreamChoice select_first_streams(const AVFormatContext* input) {
  StreamChoice choice;
  for (unsigned i = 0; i < input->nb_streams && i < 256; ++i) {
    const AVStream* s = input->streams[i];
    auto type = s->codecpar->codec_type;
    // Cover art is stored as a video stream; without the disposition test a song with a cover
    // would be probed as a video.
    if (type == AVMEDIA_TYPE_VIDEO && !choice.video && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
      choice.video = static_cast<int>(i);
    else if (type == AVMEDIA_TYPE_AUDIO && !choice.audio)
      choice.audio = static_cast<int>(i);
  }
  return choice;
}

NativeVideoFormat read_video_format(const AVFormatContext* input, const AVStream* stream) {
  const AVCodecParameters* par = stream->codecpar;
  NativeVideoFormat f;
  f.codec = par->codec_id;
  f.codec_tag = par->codec_tag;
  // The sides are taken together or not at all, so one bad side leaves both at 0.
  if (par->width > 0 && par->height > 0) {
    f.width = static_cast<uint32_t>(par->width);
    f.height = static_cast<uint32_t>(par->height);
  }
  AVRational sar =
      av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(input), const_cast<AVStream*>(stream), nullptr);
  // An unknown pixel shape comes back with a zero numerator; the defaults of 1:1 then stay.
  if (sar.num > 0 && sar.den > 0) {
    AVRational reduced;
    av_reduce(&reduced.num, &reduced.den, sar.num, sar.den, INT32_MAX);
    f.par_num = static_cast<uint32_t>(reduced.num);
    f.par_den = static_cast<uint32_t>(reduced.den);
  }
  // The rate the file itself gives; FFmpeg's guess from time stamps (r_frame_rate) does not count.
  if (AVRational r = stream->avg_frame_rate; r.num > 0 && r.den > 0)
    f.rate = FrameRate{static_cast<uint32_t>(r.num), static_cast<uint32_t>(r.den)};
  // An unknown field order counts as progressive.
  f.interlaced = par->field_order != AV_FIELD_UNKNOWN && par->field_order != AV_FIELD_PROGRESSIVE;
  return f;
}

NativeAudioFormat read_audio_format(const AVStream* stream) {
  const AVCodecParameters* par = stream->codecpar;
  NativeAudioFormat f;
  f.codec = par->codec_id;
  f.codec_tag = par->codec_tag;
  f.channels = par->ch_layout.nb_channels > 0 ? static_cast<uint32_t>(par->ch_layout.nb_channels) : 0;
  f.rate = par->sample_rate > 0 ? static_cast<uint32_t>(par->sample_rate) : 0;
  return f;
}

std::optional<double> read_duration(const AVFormatContext* input) {
  if (input->duration == AV_NOPTS_VALUE || input->duration <= 0) return std::nullopt;
  // FFmpeg counts the duration in millionths of a second: 2000000 gives 2.0.
  double seconds = double(input->duration) / AV_TIME_BASE;
  if (!(seconds > 0) || !std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

Result<NativeProbe> probe_media(const std::string& path) {
  if (auto loaded = load_ffmpeg(); !loaded) return fail(loaded.error());
  auto input = open_input(path);
  if (!input) return fail(std::string(kSystemName) + std::string(kCannotOpen) + error_message(input.error()) + ")");
  StreamChoice choice = select_first_streams(input->get());
  if (!choice.video && !choice.audio) return fail(std::string(kSystemName) + std::string(kNoStreams));

  NativeProbe probe;
  if (choice.video) {
    const AVStream* stream = (*input)->streams[*choice.video];
    NativeVideoFormat f = read_video_format(input->get(), stream);
    // The probe reports the size a copy would get, not the stored one: 1440x1080 with 4:3 pixels
    // is reported as 1920x1080.
    auto [w, h] = default_output_size(f.width, f.height, f.par_num, f.par_den);
    NativeVideo v;
    v.codec = video_codec_name(f.codec, f.codec_tag);
    v.width = w;
    v.height = h;
    if (f.rate) v.fps = double(f.rate->num) / double(f.rate->den);
    v.interlaced = f.interlaced;
    auto format = static_cast<AVPixelFormat>(stream->codecpar->format);
    // Pictures need a decoder that opens and a pixel format the scaler can read. When the file
    // names no format yet, the decoder alone decides.
    v.decodable = open_decoder(stream).ok() && (format == AV_PIX_FMT_NONE || sws_isSupportedInput(format) > 0);
    probe.video = v;
  }
  if (choice.audio) {
    const AVStream* stream = (*input)->streams[*choice.audio];
    NativeAudioFormat f = read_audio_format(stream);
    NativeAudio a;
    a.codec = audio_codec_name(f.codec, f.codec_tag);
    a.channels = f.channels;
    a.sampleRate = f.rate;
    a.decodable = open_decoder(stream).ok();
    probe.audio = a;
  }
  probe.durationSeconds = read_duration(input->get());
  return probe;
}

}  // namespace durira::media
