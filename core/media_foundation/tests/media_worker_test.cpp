// The media worker run as a child process on real clips, its copies checked with ffprobe.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "core/media_foundation/convert.h"
#include "core/media_foundation/tests/media_fixtures.h"
#include "core/media_foundation/worker_lines.h"

namespace durira::media {
namespace {

using namespace testing;
using durira::testing::read_file;
using durira::testing::write_file;
using nlohmann::json;

// Expects exactly one output line holding a probe. It returns a value, so it cannot use ASSERT; on
// a mismatch it records the failure and returns an empty probe, which the callers' ASSERT on video
// or audio then stops at.
NativeProbe probe_line(const ChildRun& run) {
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines.size(), 1u);
  if (run.lines.size() != 1) return {};
  auto line = read_worker_line(run.lines[0]);
  EXPECT_TRUE(line && std::holds_alternative<NativeProbe>(*line)) << run.lines[0];
  return line && std::holds_alternative<NativeProbe>(*line) ? std::get<NativeProbe>(*line) : NativeProbe{};
}

// Runs a conversion to its end; checks the lines are progress lines then one done line.
Converted converted(const ChildRun& run) {
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(run.lines.empty());
  // Starting below 0 lets a first share of 0 pass, and makes a run without progress lines fail the
  // final check for 1.0.
  double last = -1;
  // Written as i + 1 because size() - 1 would wrap to a huge number for an empty list.
  for (size_t i = 0; i + 1 < run.lines.size(); ++i) {
    auto line = read_worker_line(run.lines[i]);
    EXPECT_TRUE(line && std::holds_alternative<ProgressLine>(*line)) << run.lines[i];
    if (line && std::holds_alternative<ProgressLine>(*line)) {
      double share = std::get<ProgressLine>(*line).share;
      // Equal shares in a row are allowed; going back is not.
      EXPECT_GE(share, last);
      EXPECT_LE(share, 1.0);
      last = share;
    }
  }
  EXPECT_EQ(last, 1.0);
  if (run.lines.empty()) return {};
  auto done = read_worker_line(run.lines.back());
  EXPECT_TRUE(done && std::holds_alternative<Converted>(*done)) << run.lines.back();
  return done && std::holds_alternative<Converted>(*done) ? std::get<Converted>(*done) : Converted{};
}

// Reads the last line alone, as progress lines may come before a failure. With no lines it returns
// empty text, so the caller's comparison of the message fails.
std::string failed_text(const ChildRun& run) {
  EXPECT_EQ(run.exit_code, 1);
  if (run.lines.empty()) return "";
  auto line = read_worker_line(run.lines.back());
  EXPECT_TRUE(line && std::holds_alternative<FailedLine>(*line)) << run.lines.back();
  return line && std::holds_alternative<FailedLine>(*line) ? std::get<FailedLine>(*line).text : "";
}

// A conversion whose input stays open until it ends, as the main process runs it.
ChildRun convert(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--media-worker", "convert"};
  all.insert(all.end(), args.begin(), args.end());
  return run_program(DURIRA_MEDIA_WORKER_HOST, all, {}, /*close_input=*/false);
}

// Returns the first stream of the type, or null. The pointer leads into the given json, which must
// outlive it and must hold a "streams" entry, since reading a const json does not create absent
// keys.
const json* stream_of(const json& probe, const std::string& type) {
  for (const auto& s : probe["streams"])
    if (s["codec_type"] == type) return &s;
  return nullptr;
}

// "num/den" as a number.
double ratio(const json& v) {
  // "30000/1001" becomes about 29.97; the text must contain the slash.
  std::string text = v.get<std::string>();
  size_t slash = text.find('/');
  return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

// ffprobe writes some values, times among them, as quoted strings and others as bare numbers; both
// are accepted.
double number(const json& v) { return v.is_string() ? std::stod(v.get<std::string>()) : v.get<double>(); }

// Key-frame times of the copy's video.
std::vector<double> key_frames(const std::string& path) {
  // Listing packets avoids decoding: ffprobe puts a K in the flags of each packet that holds a key
  // frame.
  json packets = ffprobe(path, {"-select_streams", "v:0", "-show_entries", "packet=pts_time,flags"});
  std::vector<double> keys;
  for (const auto& p : packets["packets"])
    if (p["flags"].get<std::string>().find('K') != std::string::npos) keys.push_back(number(p["pts_time"]));
  return keys;
}

TEST(MediaWorker, ProbesAndConvertsHevcWithSixChannelAc3) {
  auto args = pattern("640x360", 25, 2);
  args.insert(args.end(),
              {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=none", "-c:a", "ac3", "-ac", "6"});
  std::string source = make_clip("hevc.mkv", args);

  NativeProbe probe = probe_line(run_worker({"--media-worker", "probe", source}));
  // Both must be present before they are dereferenced below, so this stops the test instead of
  // merely recording a failure.
  ASSERT_TRUE(probe.video && probe.audio);
  EXPECT_EQ(*probe.video, (NativeVideo{"HEVC (H.265)", 640, 360, 25.0, false, true}));
  EXPECT_EQ(*probe.audio, (NativeAudio{"Dolby AC-3", 6, 48000, true}));
  ASSERT_TRUE(probe.durationSeconds);
  // The margin leaves room for the last sound frame: an AC-3 frame has 1536 samples, 0.032 s at
  // 48000.
  EXPECT_NEAR(*probe.durationSeconds, 2.0, 0.05);

  std::string target = in_scratch("hevc-copy.mp4");
  Converted done = converted(convert({source, target}));
  EXPECT_EQ(done.width, 640u);
  EXPECT_EQ(done.height, 360u);
  // Two seconds at 25 pictures a second; a lost or doubled picture shows here.
  EXPECT_EQ(done.videoFrames, 50u);
  EXPECT_NEAR(done.durationSeconds, 2.0, 0.05);
  EXPECT_NEAR(done.audioSeconds, 2.0, 0.05);
  EXPECT_FALSE(done.hardware);

  json copy = ffprobe(target, {"-show_streams"});
  const json* v = stream_of(copy, "video");
  const json* a = stream_of(copy, "audio");
  ASSERT_TRUE(v && a);
  EXPECT_EQ((*v)["codec_name"], "h264");
  EXPECT_EQ((*v)["profile"], "High");
  EXPECT_EQ((*v)["width"], 640);
  EXPECT_EQ((*v)["height"], 360);
  EXPECT_EQ((*v)["avg_frame_rate"], "25/1");
  EXPECT_EQ((*v)["pix_fmt"], "yuv420p");
  EXPECT_EQ((*a)["codec_name"], "aac");
  EXPECT_EQ((*a)["profile"], "LC");
  EXPECT_EQ((*a)["channels"], 2);  // 5.1 is mixed down to stereo
  EXPECT_EQ((*a)["sample_rate"], "48000");
  // One key frame a second, from the first picture on.
  std::vector<double> keys = key_frames(target);
  // With 50 pictures and a key frame at every 25th, pictures 0 and 25 are the key frames.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_NEAR(keys[0], 0.0, 0.01);
  EXPECT_NEAR(keys[1] - keys[0], 1.0, 0.001);
}

// FFmpeg's interlace detector over a whole file: how many frames look interlaced (either field
// first) and how many progressive.
std::pair<int, int> interlaced_and_progressive(const std::string& path) {
  // ffmpeg reports on its error output, hence the redirection into the lines that run_program
  // collects. The path travels as $1, with "sh" filling $0, so the shell never parses the
  // characters in it. The null output discards the decoded frames.
  ChildRun run = run_program("/bin/sh", {"-c", "ffmpeg -nostdin -i \"$1\" -vf idet -f null - 2>&1", "sh", path});
  for (const auto& line : run.lines) {
    auto at = line.find("Multi frame detection:");
    if (at == std::string::npos) continue;
    int tff = 0, bff = 0, progressive = 0;
    // ffmpeg pads these counts with blanks; %d skips leading blanks, so the padding does no harm.
    std::sscanf(line.c_str() + at, "Multi frame detection: TFF: %d BFF: %d Progressive: %d", &tff, &bff, &progressive);
    // Frames the detector calls undetermined are in neither count, so the two need not add up to
    // all frames.
    return {tff + bff, progressive};
  }
  ADD_FAILURE() << "no interlace detection for " << path;
  return {0, 0};
}

TEST(MediaWorker, InterlacedMpeg2WithNonSquarePixels) {
  // Fields from two moments woven into each frame, so that the pictures comb.
  std::string source = make_clip("mpeg2.ts", {"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=50", "-t", "1.2", "-vf",
                                              "tinterlace=interleave_top,fieldorder=tff,setsar=16/15", "-c:v",
                                              "mpeg2video", "-flags", "+ildct+ilme", "-top", "1", "-b:v", "6M"});
  // Proves that the source really combs; otherwise the check on the copy could pass without any
  // deinterlacing. The 60 pictures of 1.2 s at 50 a second are woven into 30 frames.
  EXPECT_GT(interlaced_and_progressive(source).first, 25);
  NativeProbe probe = probe_line(run_worker({"--media-worker", "probe", source}));
  ASSERT_TRUE(probe.video);
  EXPECT_FALSE(probe.audio);
  // The width is 720 x 16 / 15 = 768, and two fields to a frame turn 50 pictures a second into 25
  // frames.
  EXPECT_EQ(*probe.video, (NativeVideo{"MPEG-2", 768, 576, 25.0, true, true}));

  std::string target = in_scratch("mpeg2-copy.mp4");
  Converted done = converted(convert({source, target}));
  EXPECT_EQ(done.width, 768u);
  EXPECT_EQ(done.height, 576u);
  // One picture comes out for each frame, not for each field, which would give 60.
  EXPECT_EQ(done.videoFrames, 30u);
  EXPECT_EQ(done.audioSeconds, 0.0);
  json copy = ffprobe(target, {"-show_streams"});
  const json* v = stream_of(copy, "video");
  ASSERT_TRUE(v);
  EXPECT_EQ(stream_of(copy, "audio"), nullptr);
  EXPECT_EQ((*v)["width"], 768);
  EXPECT_EQ((*v)["height"], 576);
  EXPECT_EQ((*v)["avg_frame_rate"], "25/1");
  // ffprobe may leave out the field order when it does not know it, so absence is accepted too.
  EXPECT_TRUE(!v->contains("field_order") || (*v)["field_order"] == "progressive");
  auto [interlaced, progressive] = interlaced_and_progressive(target);
  // A few frames of tolerance, because the detector judges by picture content and can err on
  // single frames.
  EXPECT_LT(interlaced, 3);
  EXPECT_GT(progressive, 25);
}

TEST(MediaWorker, SizesFollowTheSizeRule) {
  // The three rows cover rounding down to even sides, pixels wider than square (1440 x 4/3 = 1920)
  // and pixels narrower than square (720 x 8/9 = 640).
  struct Case {
    std::string name, size, sar;
    uint32_t width, height;
  } cases[] = {
      {"odd.mkv", "721x481", "1", 720, 480},
      {"anamorphic.mkv", "1440x1080", "4/3", 1920, 1080},
      {"ntsc.mkv", "720x480", "8/9", 640, 480},
  };
  for (const auto& c : cases) {
    std::string source = make_clip(c.name, {"-f", "lavfi", "-i", "testsrc2=size=" + c.size + ":rate=30000/1001", "-t",
                                            "0.5", "-vf", "setsar=" + c.sar, "-c:v", "mpeg4", "-q:v", "5"});
    NativeProbe probe = probe_line(run_worker({"--media-worker", "probe", source}));
    ASSERT_TRUE(probe.video) << c.name;
    EXPECT_EQ(probe.video->width, c.width) << c.name;
    EXPECT_EQ(probe.video->height, c.height) << c.name;
    ASSERT_TRUE(probe.video->fps);
    // Both sides divide the same two whole numbers, so the rate must have come through as a
    // fraction and not as a rounded 29.97.
    EXPECT_DOUBLE_EQ(*probe.video->fps, 30000.0 / 1001.0);
    EXPECT_EQ(probe.video->codec, "MPEG-4 Part 2");
  }
  // The anamorphic clip converts with square pixels at its display size, at the measured rate.
  std::string target = in_scratch("anamorphic-copy.mp4");
  // Uses a clip made in the loop above, so it must run after it; the same holds for odd.mkv below.
  Converted done = converted(convert({in_scratch("anamorphic.mkv"), target}));
  EXPECT_EQ(done.width, 1920u);
  EXPECT_EQ(done.height, 1080u);
  json copy = ffprobe(target, {"-show_streams"});
  const json* v = stream_of(copy, "video");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["width"], 1920);
  // Matroska normally keeps times in whole milliseconds, so a rate measured from them may miss
  // 29.97 slightly.
  EXPECT_NEAR(ratio((*v)["avg_frame_rate"]), 30000.0 / 1001, 0.02);
  EXPECT_TRUE(!v->contains("sample_aspect_ratio") || (*v)["sample_aspect_ratio"] == "1:1");

  // A requested size, with a "+" sign on the width.
  std::string small = in_scratch("odd-small.mp4");
  // The clip is 3:2 and the request is 16:9: a requested size is taken as given, without keeping
  // the shape of the picture.
  Converted sized = converted(convert({in_scratch("odd.mkv"), small, "+640", "360"}));
  EXPECT_EQ(sized.width, 640u);
  EXPECT_EQ(sized.height, 360u);
  json small_copy = ffprobe(small, {"-show_streams"});
  const json* sv = stream_of(small_copy, "video");
  ASSERT_TRUE(sv);
  EXPECT_EQ((*sv)["width"], 640);
  EXPECT_EQ((*sv)["height"], 360);
}

TEST(MediaWorker, SoundOnlyFile) {
  // Mono at 22050 shows two rules at once: the single channel is kept, while the rate is converted
  // to 48000.
  std::string source = make_clip("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=22050", "-t", "1.5",
                                              "-ac", "1", "-c:a", "pcm_s16le"});
  NativeProbe probe = probe_line(run_worker({"--media-worker", "probe", source}));
  EXPECT_FALSE(probe.video);
  ASSERT_TRUE(probe.audio);
  EXPECT_EQ(*probe.audio, (NativeAudio{"PCM", 1, 22050, true}));

  std::string target = in_scratch("tone-copy.mp4");
  Converted done = converted(convert({source, target}));
  // Without a video stream the picture fields of the done line stay 0.
  EXPECT_EQ(done.width, 0u);
  EXPECT_EQ(done.height, 0u);
  EXPECT_EQ(done.videoFrames, 0u);
  EXPECT_NEAR(done.audioSeconds, 1.5, 0.01);
  json copy = ffprobe(target, {"-show_streams"});
  EXPECT_EQ(stream_of(copy, "video"), nullptr);
  const json* a = stream_of(copy, "audio");
  ASSERT_TRUE(a);
  EXPECT_EQ((*a)["codec_name"], "aac");
  EXPECT_EQ((*a)["channels"], 1);
  EXPECT_EQ((*a)["sample_rate"], "48000");
  // Wider than the margin above, because the file holds whole AAC frames of 1024 samples, about
  // 0.021 s each at 48000.
  EXPECT_NEAR(number((*a)["duration"]), 1.5, 0.03);
}

// Gives the sound stream of an AVI file a format tag no decoder knows.
void make_sound_unknown(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), {});
  // The search starts at "auds", the type in the sound stream's header, to pass over the format
  // chunk of the video stream. If either word is absent the result is npos, which the ASSERT
  // catches; that leaves this helper but not the calling test.
  size_t format = bytes.find("strf", bytes.find("auds"));
  ASSERT_NE(format, std::string::npos);
  // Skips the four-letter chunk name and its four-byte size to reach the format tag. A file stream
  // also needs a seek like this between reading and writing.
  file.seekp(static_cast<std::streamoff>(format + 8));
  // The tag is stored low byte first, so these bytes read as 0x1234.
  file.write("\x34\x12", 2);
}

TEST(MediaWorker, UndecodableSoundGivesASilentCopy) {
  auto args = pattern("320x240", 25, 1);
  // The XVID tag changes only the name shown for the video; the codec itself is MPEG-4 Part 2, as
  // in the clips of the size test.
  args.insert(args.end(), {"-c:v", "mpeg4", "-vtag", "XVID", "-c:a", "pcm_s16le"});
  std::string source = make_clip("unknown-sound.avi", args);
  make_sound_unknown(source);

  NativeProbe probe = probe_line(run_worker({"--media-worker", "probe", source}));
  ASSERT_TRUE(probe.video && probe.audio);
  EXPECT_EQ(probe.video->codec, "MPEG-4 Part 2 (DivX or Xvid)");
  EXPECT_EQ(probe.audio->codec, "audio format 0x1234");
  // The probe still succeeds and lists the sound; decodable alone tells that it will be left out.
  EXPECT_FALSE(probe.audio->decodable);

  std::string target = in_scratch("unknown-sound-copy.mp4");
  Converted done = converted(convert({source, target}));
  EXPECT_EQ(done.videoFrames, 25u);
  // The conversion drops the sound and keeps all 25 pictures instead of failing.
  EXPECT_EQ(done.audioSeconds, 0.0);
  json copy = ffprobe(target, {"-show_streams"});
  EXPECT_NE(stream_of(copy, "video"), nullptr);
  EXPECT_EQ(stream_of(copy, "audio"), nullptr);

  // Without pictures there is nothing to make.
  std::string sound = make_clip("unknown-sound.wav", {"-f", "lavfi", "-i", "sine", "-t", "0.5", "-c:a", "pcm_s16le"});
  {
    // The inner block closes the file before the worker starts, so the changed bytes have been
    // written out by then.
    std::fstream file(sound, std::ios::in | std::ios::out | std::ios::binary);
    // Twelve bytes of RIFF header and eight of chunk header come before the tag.
    file.seekp(20);  // the format tag of the first chunk, "fmt "
    file.write("\x34\x12", 2);
  }
  EXPECT_EQ(failed_text(convert({sound, in_scratch("unknown-sound-copy.m4a")})),
            "the system could not decode this sound (Decoder not found)");
}

TEST(MediaWorker, FilesWithoutVideoOrSound) {
  std::string subtitles = in_scratch("only.srt");
  // FFmpeg can open a bare subtitle file, so this reaches the check for streams and not the
  // failure to open.
  write_file(subtitles, "1\n00:00:00,000 --> 00:00:01,000\nhello\n");
  std::string mkv = make_clip("subtitles.mkv", {"-i", subtitles, "-c:s", "srt"});
  for (const auto& path : {subtitles, mkv}) {
    ChildRun run = run_worker({"--media-worker", "probe", path});
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(failed_text(run), "the system finds no video and no sound in this file");
  }
  ChildRun missing = run_worker({"--media-worker", "probe", in_scratch("missing.mp4")});
  // Failures too are reported in a single line; the text in brackets comes from the error of the
  // open call.
  ASSERT_EQ(missing.lines.size(), 1u);
  EXPECT_EQ(failed_text(missing), "the system cannot open this file as video or sound (No such file or directory)");
}

TEST(MediaWorker, OpensOnlyTheNamedFile) {
  // A playlist and a concatenation list that name a real clip beside them are refused.
  make_clip("segment.ts", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-t", "1", "-c:v", "mpeg2video"});
  std::string playlist = in_scratch("list.m3u8");
  std::string concat = in_scratch("list.ffconcat");
  // The segment exists and would play, so a refusal can only come from the lists themselves.
  write_file(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nsegment.ts\n#EXT-X-ENDLIST\n");
  write_file(concat, "ffconcat version 1.0\nfile segment.ts\n");
  for (const auto& path : {playlist, concat}) {
    ChildRun run = run_worker({"--media-worker", "probe", path});
    ASSERT_EQ(run.lines.size(), 1u) << path;
    // rfind with position 0 tests the beginning of the text. The reason in brackets is left open,
    // as it may differ between the two formats.
    EXPECT_EQ(failed_text(run).rfind("the system cannot open this file as video or sound (", 0), 0u) << path;
  }
}

TEST(MediaWorker, SoundBeforePicturesStartsTheCopy) {
  // -itsoffset shifts the input that follows it, so the pictures start 0.5 s after the tone.
  std::string source = make_clip("late-video.mkv", {"-f",         "lavfi",
                                                    "-i",         "sine=frequency=440:sample_rate=48000",
                                                    "-itsoffset", "0.5",
                                                    "-f",         "lavfi",
                                                    "-i",         "testsrc2=size=320x240:rate=25",
                                                    "-map",       "1:v",
                                                    "-map",       "0:a",
                                                    "-t",         "2",
                                                    "-c:v",       "libx264",
                                                    "-preset",    "ultrafast",
                                                    "-c:a",       "aac"});
  json original = ffprobe(source, {"-show_streams"});
  const json* source_video = stream_of(original, "video");
  ASSERT_TRUE(source_video);
  // The start is read back from the file because muxing can shift it slightly; the copy is
  // compared with this value and not with 0.5.
  double picture_start = number((*source_video)["start_time"]);
  ASSERT_NEAR(picture_start, 0.5, 0.05);
  std::string target = in_scratch("late-video-copy.mp4");
  Converted done = converted(convert({source, target}));
  EXPECT_GT(done.videoFrames, 0u);
  json copy = ffprobe(target, {"-show_streams"});
  const json* v = stream_of(copy, "video");
  const json* a = stream_of(copy, "audio");
  ASSERT_TRUE(v && a);
  // The sound sets the zero point of the copy; were the first picture to set it, the gap before
  // the pictures would be lost.
  EXPECT_NEAR(number((*a)["start_time"]), 0.0, 0.001);
  // Pictures keep their place, within half a frame (they are timed on the 25 a second grid).
  EXPECT_NEAR(number((*v)["start_time"]), picture_start, 0.021);
}

TEST(MediaWorker, SizeChangeMidStreamFails) {
  std::string first = make_clip("first.ts", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "0.6", "-c:v",
                                             "libx264", "-preset", "ultrafast"});
  std::string second = make_clip("second.ts", {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-t", "0.6",
                                               "-c:v", "libx264", "-preset", "ultrafast"});
  std::string joined = in_scratch("joined.ts");
  // Transport streams can be joined byte by byte, which gives one file whose picture size changes
  // from 320x240 to 640x480 after 0.6 s.
  write_file(joined, read_file(first) + read_file(second));
  ChildRun run = convert({joined, in_scratch("joined-copy.mp4")});
  // Progress lines may precede this message, since the first part is sound; failed_text looks at
  // the last line.
  EXPECT_EQ(failed_text(run), std::string(kChangesPartWayText));
}

TEST(MediaWorker, WrongArgumentsExitTwoAndPrintNothing) {
  // This test does not create the file. Exit code 2 with no output, instead of a failure line and
  // code 1, shows that the arguments are refused before the file matters.
  std::string any = in_scratch("any.mp4");
  std::vector<std::vector<std::string>> cases = {
      {"--media-worker"},
      {"--media-worker", "probe"},
      {"--media-worker", "probe", any, any},
      {"--media-worker", "inspect", any},
      {"--media-worker", "convert", any},
      {"--media-worker", "convert", any, any, "640"},
      {"--media-worker", "convert", any, any, "1", "360"},
      {"--media-worker", "convert", any, any, "16385", "360"},
      {"--media-worker", "convert", any, any, "-640", "360"},
      {"--media-worker", "convert", any, any, "640", "x360"},
      {"--media-worker", "convert", any, any, "640", "360", "extra"},
      {"--media-worker", "\xff\xfe", any},
  };
  for (const auto& args : cases) {
    ChildRun run = run_worker(args);
    // The message gives just the number of arguments, which keeps the bytes that are not valid
    // text out of the test log.
    EXPECT_EQ(run.exit_code, 2) << args.size();
    EXPECT_TRUE(run.lines.empty());
  }
  // Without the switch the worker does not run at all (the stand-in program then exits 3).
  EXPECT_EQ(run_worker({"probe", any}).exit_code, 3);
}

class ControlLines : public ::testing::Test {
 protected:
  // Runs once for the whole group, so the tests share one clip of 4 s at 25 a second, that is 100
  // pictures.
  static void SetUpTestSuite() {
    source_ = make_clip("control.mkv", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "4", "-c:v",
                                        "libx264", "-preset", "ultrafast"});
  }
  static inline std::string source_;
};

TEST_F(ControlLines, PauseHoldsAndResumeReleases) {
  auto worker =
      WorkerProcess::start(DURIRA_MEDIA_WORKER_HOST, {"--media-worker", "convert", source_, in_scratch("paused.mp4")});
  ASSERT_TRUE(worker.ok());
  // Sent right after the start, so that the pause arrives early in the work and leaves pictures
  // still to convert.
  ASSERT_TRUE((*worker)->write_line("pause"));
  // Held: lines already on their way may come, but no more and no done line.
  std::string line;
  // Ends at the first 800 ms without a line, or at the end of the output. A done line in this time
  // means the pause did not hold.
  while ((*worker)->read_line(line, 800ms) == WorkerProcess::Read::Line) {
    auto early = read_worker_line(line);
    ASSERT_TRUE(early && std::holds_alternative<ProgressLine>(*early)) << line;
  }
  // Tells the two endings of the loop apart: no exit code yet means that the worker is silent
  // because it is held, not because it has finished.
  ASSERT_EQ((*worker)->wait(0ms), std::nullopt);
  ASSERT_TRUE((*worker)->write_line("resume"));
  std::string last;
  while ((*worker)->read_line(line, 60s) == WorkerProcess::Read::Line) last = line;
  auto done = read_worker_line(last);
  ASSERT_TRUE(done && std::holds_alternative<Converted>(*done)) << last;
  // All 100 pictures arrive, so nothing was skipped across the pause.
  EXPECT_EQ(std::get<Converted>(*done).videoFrames, 100u);
  EXPECT_EQ((*worker)->wait(10s), 0);
}

TEST_F(ControlLines, OtherSpellingsAreIgnored) {
  // Commands must match in case and without blanks around them, and a "resume" with nothing paused
  // does no harm. The input stays open, so its end cannot influence the result.
  ChildRun run =
      run_program(DURIRA_MEDIA_WORKER_HOST, {"--media-worker", "convert", source_, in_scratch("ignored.mp4")},
                  {"PAUSE", " pause", "pause ", "resume"}, /*close_input=*/false);
  EXPECT_EQ(converted(run).videoFrames, 100u);
}

TEST_F(ControlLines, EndOfInputWhilePausedStops) {
  // Three ways to stop: the input ends during a pause, "stop" arrives while running, and "stop"
  // arrives during a pause. The last also shows that a carriage return at the end of a line is
  // tolerated, unlike a blank.
  for (std::vector<std::string> input : {std::vector<std::string>{"pause"}, {"stop"}, {"pause\r", "stop\r"}}) {
    // The input is closed in the first case alone; in the others it stays open, so the "stop" line
    // itself must end the conversion.
    ChildRun run =
        run_program(DURIRA_MEDIA_WORKER_HOST, {"--media-worker", "convert", source_, in_scratch("stopped.mp4")}, input,
                    /*close_input=*/input.size() == 1 && input[0] == "pause");
    EXPECT_EQ(failed_text(run), "the conversion was stopped");
  }
}

}  // namespace
}  // namespace durira::media
